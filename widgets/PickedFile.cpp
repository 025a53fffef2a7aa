/*
 * Reads a picked path into bytes or a worded problem; a caller that finds the bytes unfit then
 * calls Refuse, which leaves only the problem.
 */
#include "widgets/PickedFile.h"

#include "platform/RegularFileReader.h"

namespace korvel {

std::string PickProblem::Line() const {
    if (reason.empty()) {
        return message;
    }
    std::string_view sentence = message;
    // The empty test comes first because back() on an empty view is undefined.
    if (!sentence.empty() && sentence.back() == '.') {
        sentence.remove_suffix(1);
    }
    return std::string(sentence) + ": " + reason;
}

PickedFile PickedFile::Read(const std::filesystem::path& path) {
    PickedFile file;
    file.path = path;
    FileReadResult read = ReadRegularFile(path, kMaxPartFileSize);
    if (!read) {
        file.status =
            PickProblem{PickProblem::Kind::Unreadable, "The file " + path.native() + " could not be read.",
                        read.failure().reason()};
        return file;
    }
    file.bytes = std::move(*read);
    return file;
}

// Replaces whatever status is there, a read failure's reason included, so call it only after a
// successful Read.
void PickedFile::Refuse(std::string_view what) {
    status =
        PickProblem{PickProblem::Kind::Refused, "The file " + path.native() + " " + std::string(what), {}};
    bytes.clear();
}

} // namespace korvel
