#include "media/SampledFrameSource.h"

#include <algorithm>

namespace korvel::media {

namespace {

constexpr double kSame = 1e-6; // a picture starting this close to a time starts at it

} // namespace

SampledFrameSource::SampledFrameSource(std::unique_ptr<FrameSource> inner, std::vector<double> starts,
                                       double length, double spanEnd, double reach)
    : m_inner(std::move(inner)), m_info(m_inner->Info()), m_starts(std::move(starts)), m_dLength(length),
      m_dSpanEnd(spanEnd), m_dReach(reach), m_dFloor(m_starts.empty() ? 0 : m_starts.front()) {
    // Only the pieces' own length is known, not the whole source's.
    m_info.seconds = 0;
    m_info.pictures = 0;
    // The picture showing at the first piece's start begins before it.
    if (m_info.frameRate > 0) {
        m_dFloor -= 1 / m_info.frameRate;
    }
}

void SampledFrameSource::ClosePiece(double end) {
    m_dOffset += std::max(0.0, end - *m_pieceBegin);
    m_dFloor = end;
    m_pieceBegin.reset();
    m_bSought = false;
    ++m_nPiece;
    if (m_nPiece < m_starts.size()) {
        m_boundaries.push_back(m_dOffset);
    }
}

MediaResult<bool> SampledFrameSource::Decode(int slot, double& start) {
    for (;;) {
        if (m_nPiece >= m_starts.size()) {
            return false;
        }
        if (!m_bSought) {
            m_bSought = true;
            // The run-up to the piece decodes only what its pictures need, and decodes on from
            // the last picture rather than seeking back when the piece's key picture lies behind
            // it. A source that cannot seek decodes on, dropping the pictures before the piece.
            m_inner->SkipUnreferencedBefore(Earliest() - kSame);
            const std::optional<double> key = m_inner->KeyBefore(m_starts[m_nPiece]);
            if (!m_lastInner || !key || *key > *m_lastInner) {
                auto sought = m_inner->SeekBefore(m_starts[m_nPiece]);
                if (!sought) {
                    return sought.failure();
                }
            }
        }
        double innerStart = 0;
        auto decoded = m_inner->Decode(slot, innerStart);
        if (!decoded) {
            return decoded.failure();
        }
        if (*decoded) {
            m_lastInner = innerStart;
        }
        if (!*decoded) {
            m_innerEnd = m_inner->End();
            if (m_pieceBegin) {
                ClosePiece(std::min(m_inner->End(), *m_pieceBegin + m_dLength));
            }
            m_nPiece = m_starts.size();
            return false;
        }
        if (innerStart >= m_dSpanEnd - kSame) {
            if (m_pieceBegin) {
                ClosePiece(std::min(m_dSpanEnd, *m_pieceBegin + m_dLength));
            }
            m_nPiece = m_starts.size();
            return false;
        }
        if (!m_pieceBegin) {
            if (innerStart < Earliest() - kSame) {
                continue;
            }
            m_pieceBegin = innerStart;
        } else if (innerStart >= *m_pieceBegin + m_dLength - kSame) {
            ClosePiece(*m_pieceBegin + m_dLength);
            if (m_nPiece >= m_starts.size()) {
                return false;
            }
            // A picture already at or past the next piece's start begins it without a seek.
            if (innerStart < m_starts[m_nPiece] - kSame) {
                continue;
            }
            m_bSought = true;
            m_pieceBegin = innerStart;
        }
        start = m_dOffset + (innerStart - *m_pieceBegin);
        return true;
    }
}

double SampledFrameSource::Earliest() const {
    return m_nPiece == 0 ? m_dFloor : std::max(m_dFloor, m_starts[m_nPiece] - m_dReach);
}

double SampledFrameSource::End() const {
    if (!m_pieceBegin) {
        return m_dOffset;
    }
    return m_dOffset + std::clamp(m_inner->End() - *m_pieceBegin, 0.0, m_dLength);
}

} // namespace korvel::media
