/*
 * Builds the file in one byte vector whose first 44 bytes stay blank while samples are appended
 * behind them. The frame count is derived from the vector's length, so no separate counter has to
 * be kept in step. Finish() fills in the header, hands the vector out and leaves the writer ready
 * for another file.
 */
#include "media/WavWriter.h"

#include <algorithm>

namespace korvel::media {

namespace {

void Put16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* out, std::uint32_t value) {
    Put16(out, static_cast<std::uint16_t>(value));
    Put16(out + 2, static_cast<std::uint16_t>(value >> 16));
}

void PutTag(std::uint8_t* out, const char (&tag)[5]) {
    std::copy(tag, tag + 4, out);
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kBitsPerSample = 16;

} // namespace

// Zero channels become one, because frames() divides by the channel count.
WavWriter::WavWriter(std::uint32_t sampleRate, std::uint16_t channels)
    : m_nSampleRate(sampleRate), m_nChannels(std::max<std::uint16_t>(channels, 1)), m_bytes(kHeaderBytes) {}

std::uint64_t WavWriter::frames() const {
    // Rounds down: 10 bytes of stereo samples count as 2 frames, the last 2 bytes being half of a
    // third.
    return (m_bytes.size() - kHeaderBytes) / (std::size_t{2} * m_nChannels);
}

void WavWriter::Append(std::span<const std::int16_t> samples) {
    const std::size_t start = m_bytes.size();
    m_bytes.resize(start + samples.size() * 2);
    std::uint8_t* out = m_bytes.data() + start;
    for (const std::int16_t sample : samples) {
        Put16(out, static_cast<std::uint16_t>(sample));
        out += 2;
    }
}

void WavWriter::AppendSilence(std::uint64_t frames) {
    m_bytes.resize(m_bytes.size() + static_cast<std::size_t>(frames) * 2 * std::size_t{m_nChannels}, 0);
}

void WavWriter::Truncate(std::uint64_t frames) {
    const std::size_t size = kHeaderBytes + static_cast<std::size_t>(frames) * 2 * std::size_t{m_nChannels};
    // A count beyond the present end changes nothing; without this test the resize would add
    // silence.
    if (size < m_bytes.size()) {
        m_bytes.resize(size);
    }
}

void WavWriter::Reserve(std::uint64_t frames) {
    m_bytes.reserve(kHeaderBytes + static_cast<std::size_t>(frames) * 2 * std::size_t{m_nChannels});
}

std::vector<std::uint8_t> WavWriter::Finish() {
    // A part frame left over from an uneven Append is not a sample of every channel: drop it.
    Truncate(frames());
    const auto dataBytes = static_cast<std::uint32_t>(m_bytes.size() - kHeaderBytes);
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(m_nChannels * (kBitsPerSample / 8));
    std::uint8_t* h = m_bytes.data();
    PutTag(h, "RIFF");
    // The RIFF length leaves out its own tag and length field: 44 - 8 = 36 bytes of header, plus
    // the samples.
    Put32(h + 4, 36 + dataBytes);
    PutTag(h + 8, "WAVE");
    PutTag(h + 12, "fmt ");
    Put32(h + 16, 16);
    Put16(h + 20, kFormatPcm);
    Put16(h + 22, m_nChannels);
    Put32(h + 24, m_nSampleRate);
    // Bytes per second: 48000 Hz in stereo gives 48000 * 4 = 192000.
    Put32(h + 28, m_nSampleRate * blockAlign);
    Put16(h + 32, blockAlign);
    Put16(h + 34, kBitsPerSample);
    PutTag(h + 36, "data");
    Put32(h + 40, dataBytes);
    std::vector<std::uint8_t> bytes = std::move(m_bytes);
    // The header room must be put back, or frames() would subtract 44 from a smaller size.
    m_bytes.assign(kHeaderBytes, 0);
    return bytes;
}

} // namespace korvel::media
