#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "media/FrameSource.h"

namespace korvel::media {

/// Pieces of another frame source played one after the other as one short clip: the size
/// estimate encodes a few short pieces spread through a span with the import's own stages,
/// instead of the whole span.
///
/// Each piece begins at the first picture the source gives after seeking to the piece's start
/// (its key picture, so that little is decoded only to be dropped), never before the previous
/// piece's end, and lasts the given seconds of the source. Where the piece's key picture lies
/// behind the last picture decoded, decoding goes on instead of seeking back; on the way, the
/// pictures no other is predicted from are not decoded. Times count from 0, piece after
/// piece; Boundaries() says where each piece after the first begins.
class SampledFrameSource : public FrameSource {
public:
    /// @p starts: where each piece begins in @p inner's clock (rising); @p length: each piece's
    /// seconds; @p spanEnd: no picture starting at or after it is used; @p reach: how far before
    /// its start a piece may begin (at a key picture), so that a source whose seek lands far
    /// back (or at its start) does not shift the pieces.
    SampledFrameSource(std::unique_ptr<FrameSource> inner, std::vector<double> starts, double length,
                       double spanEnd, double reach);

    const FrameSourceInfo& Info() const override { return m_info; }
    MediaResult<bool> Decode(int slot, double& start) override;
    double End() const override;
    bool Damaged() const override { return m_inner->Damaged(); }
    MediaStatus Render(int slot, int width, int height, RgbaImage& out) override {
        return m_inner->Render(slot, width, height, out);
    }

    /// Where the pieces after the first begin, in this source's seconds.
    const std::vector<double>& Boundaries() const { return m_boundaries; }
    /// The inner source's clock where its pictures ended, when they ended before the span did.
    std::optional<double> InnerEnd() const { return m_innerEnd; }

private:
    // Ends the current piece at @p end (the inner clock).
    void ClosePiece(double end);
    // The earliest picture that may begin the current piece (the inner clock).
    double Earliest() const;

    std::unique_ptr<FrameSource> m_inner;
    FrameSourceInfo m_info;
    std::vector<double> m_starts;
    double m_dLength;
    double m_dSpanEnd;
    double m_dReach;
    std::size_t m_nPiece = 0;
    bool m_bSought = false;             // the current piece's seek is done
    std::optional<double> m_pieceBegin; // the current piece's first picture (inner clock)
    double m_dFloor;                    // no picture starting before it begins a piece
    double m_dOffset = 0;               // where the current piece begins in this source's seconds
    std::vector<double> m_boundaries;
    std::optional<double> m_innerEnd;
    std::optional<double> m_lastInner; // the last picture decoded (inner clock)
};

} // namespace korvel::media
