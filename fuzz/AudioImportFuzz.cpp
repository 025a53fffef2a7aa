// Sound import: any bytes either fail with a reason or give a 16-bit PCM WAV of one or two
// channels whose header, length and report agree, no longer than allowed; shaped too.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "media/AudioImporter.h"
#include "media/WavWriter.h"
#include "platform/WavFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvel::media;
    const MediaSource source = MediaSource::FromBytes(std::span(data, size));
    AudioImportOptions options;
    options.maxSeconds = 2;
    options.keepTruncated = (size & 1) != 0;
    if ((size & 2) != 0) {
        // Shaped as a converted sound is: levelled, faded, in either format.
        options.shape = SoundShape{};
        options.shape->format = (size & 4) != 0 ? SoundFormat::Chat : SoundFormat::Full;
    }
    const MediaResult<AudioImport> result = AudioImporter::Import(source, options);
    if (!result) {
        if (result.failure().error() == MediaError::StoredAsIs && !AudioImporter::IsStoredAsIs(source)) {
            std::abort();
        }
        return 0;
    }
    const AudioReport& report = result->report;
    const auto format = korvel::WavFormat::Read(result->wav);
    if (!format || !format->Is16BitPcm() || format->channels != report.channels || report.channels < 1 ||
        report.channels > 2 || static_cast<int>(format->sampleRate) != report.sampleRate ||
        report.frames == 0 ||
        result->wav.size() != WavWriter::kHeaderBytes + report.frames * 2 * report.channels ||
        format->dataBytes != report.frames * 2 * report.channels ||
        report.frames > static_cast<std::uint64_t>(options.maxSeconds * report.sampleRate) ||
        (report.truncated && !options.keepTruncated)) {
        std::abort();
    }
    return 0;
}
