#include "cli/PackCommand.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QWidget>

#include "cli/CommandArguments.h"
#include "cli/CommandFiles.h"
#include "cli/ConversionOutput.h"
#include "cli/ConversionProgress.h"
#include "editor/GestureAssembler.h"
#include "editor/MediaLibrary.h"
#include "editor/PackageBudget.h"
#include "editor/PartConverter.h"
#include "editor/SoundChoices.h"
#include "gesture/GesturePackageFile.h"
#include "gesture/PackageGuid.h"
#include "gesture/SaveCheck.h"
#include "package/PackageLimitSettings.h"
#include "package/PackageTextSettings.h"
#include "picture/AnimatedPicture.h"
#include "picture/AnimationCheck.h"
#include "picture/PictureButton.h"
#include "platform/RegularFileReader.h"
#include "platform/ShellWords.h"
#include "platform/ThreadPool.h"
#include "platform/WavFormat.h"
#include "widgets/PickedFile.h"

namespace korvel {

namespace {

// A batch file is a list of command lines, not data: a few megabytes hold a hundred thousand jobs.
constexpr std::uint64_t kMaxBatchFileSize = std::uint64_t{64} << 20;

// One pack's command line, read: the output and the --button, --animation, --sound and --tag
// values. usageError says what is wrong with a command line that cannot be run.
struct PackJob {
    std::string output = {};
    std::array<std::optional<std::string>, 4> options = {};
    ImportSettings settings = {};        ///< how clips and sounds in other forms are converted
    std::string editError = {};          ///< an edit option's value is out of range: refused as a bad file
    std::optional<double> buttonAt = {}; ///< the button picture is the animation's picture at this time
    EditWords edit = {};                 ///< how the edit's options are named when one is refused
    bool json = false;
    bool progress = true; ///< a conversion that takes a while shows its progress on err
    /// A job of a batch: its report begins with the line that says what was written, and what
    /// was done to make it follows, indented under that line.
    bool batch = false;
    std::string usageError = {};
};

constexpr GesturePart kParts[] = {GesturePart::Button, GesturePart::Animation, GesturePart::Sound};

// Converts one part, with the progress on @p err for a conversion that takes a while when
// @p progress is set.
PartConversion ConvertPart(GesturePart part, const std::string& path, const ImportSettings& settings,
                           bool progress, std::ostream& err) {
    if (!progress) {
        return PartConverter::Convert(part, path, settings, [](double) { return true; });
    }
    ConversionProgress shown(err, ConversionProgress::StyleFor(err));
    PartConversion conversion = PartConverter::Convert(
        part, path, settings, [&shown](double fraction) { return shown.Report(fraction); });
    shown.Finish();
    return conversion;
}

// Whether the file at @p path, stored as it is as @p part, makes a package the reader opens;
// when not, why. A success too when it cannot be opened (reading it says why). The button
// picture is not stored but captured.
Status<PickProblem> CheckStoredPartFits(GesturePart part, const std::string& path,
                                        const PackageLimits& limits) {
    const auto file = OpenRegularFile(path);
    if (part == GesturePart::Button || !file) {
        return {};
    }
    const auto fits = limits.Check(
        part == GesturePart::Animation ? PackageField::Animation : PackageField::Sound, file->size);
    if (fits) {
        return {};
    }
    return PickProblem{PickProblem::Kind::Refused, "The file " + path + " is too large for a package.",
                       fits.failure()};
}

// A picked picture made into the button image, or why it cannot be; what it became (a clip's
// first picture, say) when that is worth saying.
struct MadeButton {
    std::vector<std::uint8_t> image;
    Status<std::string> status; ///< a failure when the picture made no button
    std::string remark = {};
};

// Makes the button image of a picked picture; ButtonMaker does it on the window thread.
using MakeButton = std::function<MadeButton(PickedFile picture)>;

PackJob ReadPackJob(const std::vector<std::string>& args) {
    PackJob job;
    const CommandArguments arguments(args, CommandSyntax::Of(kPackOptions));
    if (!arguments.ok()) {
        job.usageError = arguments.error();
        return job;
    }
    if (const auto read = ReadImportOptions(arguments, job.settings); !read) {
        job.usageError = read.failure();
        return job;
    }
    job.edit = EditWords::Of(arguments);
    if (const auto read = ReadEditOptions(arguments, job.settings); !read) {
        job.editError = read.failure();
    }
    if (const auto at = arguments.Value("--button-from-animation")) {
        job.buttonAt = ParseTime(*at);
        if (!job.buttonAt) {
            job.usageError = "--button-from-animation must be a time in seconds (2.5) or minutes and seconds "
                             "(01:02.5), from 0 to 3600 s";
            return job;
        }
        if (arguments.Value("--button") || !arguments.Value("--animation")) {
            job.usageError =
                "--button-from-animation takes the button from --animation, in place of --button";
            return job;
        }
    }
    job.json = arguments.Has("--json");
    if (arguments.Positional().size() > 1) {
        job.usageError = "takes one output file";
        return job;
    }
    const std::optional<std::string> output = arguments.Operand(0);
    job.options = {arguments.Value("--button"), arguments.Value("--animation"), arguments.Value("--sound"),
                   arguments.Value("--tag")};
    if (!output) {
        job.usageError = "needs the package to write (OUT.zrb)";
        return job;
    }
    // The parts are read, and the package written, by name: the editor's steps work on files.
    if (CommandArguments::IsStandardStream(*output)) {
        job.usageError = NamedFileNeeded("OUT.zrb");
        return job;
    }
    for (const char* part : {"--button", "--animation", "--sound"}) {
        if (const auto path = arguments.Value(part); path && CommandArguments::IsStandardStream(*path)) {
            job.usageError = NamedFileNeeded(std::string(part) + "'s file");
            return job;
        }
    }
    job.output = *output;
    return job;
}

// The preview button and the assembler that put a picked picture on it and capture it, as the
// form does; on the window thread only, made once for all the packs of a run.
class ButtonMaker {
public:
    ButtonMaker() { m_preview.resize(GestureAssembler::PreviewButtonSize()); }

    MadeButton Make(PickedFile picture) {
        const PickedFile taken = m_assembler.MakePart(GesturePart::Button, std::move(picture));
        if (!taken) {
            return {{}, taken.status.failure().Line()};
        }
        return {m_assembler.CaptureButtonImage(),
                {},
                GestureAssembler::ButtonPictureRemark(m_assembler.LastButtonPicture())};
    }

private:
    CPictureButton m_preview;
    CAnimatedPicture m_animation; // the assembler's, never loaded here: any thread checks animations
    // A picture that does not decode is refused, not captured as a blank button.
    GestureAssembler m_assembler{m_preview, m_animation, ButtonCapture::Route::InMemory,
                                 GestureAssembler::UndecodedButton::Refuse};
};

// Whether @p a and @p b name the same file.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return a == b || std::filesystem::equivalent(a, b, ec);
}

// The picture showing @p seconds into the clip or animated picture at @p path, as a PNG picked as
// the button picture.
PickedFile PictureOfAnimation(const std::filesystem::path& path, double seconds) {
    // Larger than any button is drawn, so that the capture scales it as a picked picture.
    constexpr int kMaxSide = 256;
    const auto refused = [&path](std::string reason) {
        return PickedFile{path,
                          {},
                          PickProblem{PickProblem::Kind::Refused,
                                      "The file " + path.native() + " gives no button picture.",
                                      std::move(reason)}};
    };
    const auto library = MediaLibrary::Get();
    if (!library) {
        return refused(library.failure());
    }
    auto picture = (*library)->pictureAt(path, seconds, kMaxSide);
    if (!picture) {
        return refused(picture.failure().Text());
    }
    const media::RgbaImage& rgba = picture->picture;
    const QImage image(rgba.pixels.data(), rgba.width, rgba.height, static_cast<qsizetype>(rgba.stride()),
                       QImage::Format_RGBA8888);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {path, std::vector<std::uint8_t>(png.begin(), png.end()), {}};
}

// The resolution the animation control sizes a still picture for: that of a window on the screen.
PictureResolution WindowResolution() {
    const QWidget window;
    return {window.logicalDpiX(), window.logicalDpiY()};
}

// The parts of one pack, each taken as the editor takes it, with the conversions that made them.
struct PackParts {
    const PackJob& job;
    const PackageLimits& limits;
    std::ostream& err;
    std::array<PickedFile, 3> files = {};
    std::array<std::optional<PartConversion>, 3> conversions = {};
    /// The failure of the last part that could not be made, when the importer gave one.
    std::optional<media::MediaFailure> failure = {};

    // Takes part @p i with @p settings; false, with the reason on err, when it cannot be made.
    // With @p quietBudget a budget nothing fits is left to the caller to tell.
    bool Take(std::size_t i, const ImportSettings& given, bool quietBudget = false) {
        const auto& options = job.options;
        if (!options[i]) {
            return true;
        }
        failure.reset();
        // Clips, animated pictures and sounds in other forms are converted as the editor
        // converts them; everything else is read as it is.
        // The edit cuts the sound only when it is the animation's own (the same file, by whatever
        // name): another file's sound is taken as it is.
        ImportSettings settings = given;
        if (kParts[i] == GesturePart::Sound && !(options[1] && SameFile(*options[i], *options[1]))) {
            settings.edit = {};
        }
        if (PartConverter::NeedsConversion(kParts[i], *options[i], settings)) {
            PartConversion conversion = ConvertPart(kParts[i], *options[i], settings, job.progress, err);
            if (const auto cut = CheckEdit(conversion, job.edit); !cut) {
                err << cut.failure() << "\n";
                return false;
            }
            failure = conversion.failure;
            files[i] = std::move(conversion.file);
            conversions[i].reset();
            // A GIF within the bounds given is taken as it is: there is nothing to report.
            if (conversion.converted) {
                conversion.file.path = files[i].path;
                conversion.file.bytes = files[i].bytes;
                conversions[i] = std::move(conversion);
            }
        } else if (auto fits = CheckStoredPartFits(kParts[i], *options[i], limits); !fits) {
            files[i] = {*options[i], {}, std::move(fits)};
        } else {
            files[i] = PartConverter::ReadAsIs(kParts[i], *options[i]);
        }
        if (!files[i]) {
            if (!(quietBudget && failure && failure->error() == media::MediaError::BudgetTooSmall)) {
                err << files[i].status.failure().Line() << "\n";
            }
            return false;
        }
        return true;
    }

    // The sound's seconds: its conversion's, or those its WAV header gives.
    double SoundSeconds() const {
        if (conversions[2] && conversions[2]->sound) {
            return conversions[2]->sound->Seconds();
        }
        const auto format = WavFormat::Read(files[2].bytes);
        if (!format || format->blockAlign == 0 || format->sampleRate == 0) {
            return 0;
        }
        const std::uint64_t data = std::min<std::uint64_t>(
            format->dataBytes,
            files[2].bytes.size() - std::min<std::uint64_t>(format->dataOffset, files[2].bytes.size()));
        const std::uint64_t frames = data / format->blockAlign; // whole sample frames only
        return static_cast<double>(frames) / format->sampleRate;
    }

    // Whether the sound is stored in the chat format already.
    bool SoundIsChat() const {
        if (conversions[2] && conversions[2]->sound) {
            return conversions[2]->sound->format == media::SoundShape::FormatName(media::SoundFormat::Chat);
        }
        const auto format = WavFormat::Read(files[2].bytes);
        return format && format->Is16BitPcm() && format->channels == SoundChoices::kChatChannels &&
               format->sampleRate == SoundChoices::kChatRate;
    }

    // Holds the package to @p budget bytes: the button and the tag line as they are, the sound as
    // it is where there is room, else in the chat format, and the animation made in the room
    // left, giving up its frame rate, colours and only then pixels. What the user chose (the
    // span, the crop, the caption) stays. Nothing, with the reason on err, when nothing fits.
    std::optional<BudgetKept> FitBudget(std::size_t budget, std::size_t buttonBytes,
                                        std::size_t tagLineBytes) {
        PackageBudget::Parts shares{buttonBytes, tagLineBytes, files[2].bytes.size(), std::nullopt};
        if (!files[2].bytes.empty() && !SoundIsChat()) {
            // One sample frame more than the seconds give, for rounding.
            const std::size_t chat =
                SoundChoices::WavBytes(SoundSeconds(), SoundChoices::kChatRate, SoundChoices::kChatChannels) +
                2;
            if (chat < shares.soundBytes) {
                shares.chatSoundBytes = chat;
            }
        }
        const PackageBudget plan(budget, shares);
        if (budget < plan.LeastBudget()) {
            err << "korvel: pack: --max-bytes must be at least " << plan.LeastBudget()
                << " bytes for this button, tag line and sound\n";
            return std::nullopt;
        }
        ImportSettings settings = job.settings;
        const std::size_t room = *plan.AnimationRoom();
        // --max-animation-bytes holds too, when it is the smaller.
        const bool ownBound = settings.maxAnimationBytes && *settings.maxAnimationBytes <= room;
        if (!ownBound) {
            settings.maxAnimationBytes = room;
        }
        settings.given.maxAnimationBytes = true;
        settings.budgetOrder = media::BudgetOrder::PixelsLast;
        if (!Take(1, settings, !ownBound)) {
            if (!ownBound && failure && failure->error() == media::MediaError::BudgetTooSmall) {
                NothingFits(plan, budget, settings);
            }
            return std::nullopt;
        }
        BudgetKept kept{budget, 0, {}};
        if (plan.SoundToChat(files[1].bytes.size())) {
            ImportSettings chat = job.settings;
            chat.sound.format = media::SoundFormat::Chat;
            chat.soundGiven = true;
            if (!Take(2, chat)) {
                return std::nullopt;
            }
            kept.gaveUp.push_back("the sound's format (chat)");
        }
        if (conversions[1] && conversions[1]->animation) {
            kept.AddAnimation(*conversions[1]->animation);
        }
        kept.bytes = static_cast<std::size_t>(
            GesturePackageBytes({buttonBytes, files[1].bytes.size(), files[2].bytes.size()}, tagLineBytes));
        if (kept.bytes > budget) {
            err << "korvel: pack: --max-bytes " << budget << ": the smallest gesture takes about "
                << AboutBytes(kept.bytes) << "\n";
            return std::nullopt;
        }
        return kept;
    }

    // Tells that no animation fits the room @p settings gave it: the smallest gesture, and the
    // seconds of the span that would fit when some would.
    void NothingFits(const PackageBudget& plan, std::size_t budget, const ImportSettings& settings) const {
        const std::size_t smallest = failure->smallestBytes();
        err << "korvel: pack: --max-bytes " << budget << ": the smallest gesture takes about "
            << AboutBytes(plan.PackageBytes(smallest));
        // The span's playing time, from an estimate without a byte budget.
        ImportSettings unbound = settings;
        unbound.maxAnimationBytes.reset();
        unbound.given.maxAnimationBytes = false;
        if (const auto library = MediaLibrary::Get()) {
            const auto estimate =
                (*library)->estimateAnimation(*job.options[1], unbound.AnimationOptions(), {});
            if (estimate && estimate->seconds > 0) {
                if (const auto fits = plan.FittingSeconds(estimate->seconds, smallest)) {
                    err << "; it fits at " << media::AnimationReport::Number(*fits) << " s";
                } else {
                    err << "; not even 0.1 s of it fits";
                }
            }
        }
        err << "\n";
    }
};

// Makes the package of a job that was read without a usage error. Any thread may run it; the
// button is made through @p makeButton.
int Pack(const PackJob& job, const MakeButton& makeButton, PictureResolution resolution, std::ostream& out,
         std::ostream& err) {
    const std::string& output = job.output;
    const auto& options = job.options;
    if (!job.editError.empty()) {
        err << "korvel: pack: " << job.editError << "\n";
        return kExitBadFile;
    }
    if (!HasGestureExtension(output)) {
        err << output << ": a gesture package's name must end in .zrb\n";
        return kExitBadFile;
    }

    // Each part as the editor takes it: every file read first, then made into its part. An empty
    // file is a part not chosen, which the save check reports. A part larger than a package may
    // hold is refused before it is read, and the package before it is written: the reader would
    // refuse it. With a budget for the whole package the animation is made last, in the room the
    // button, the tag line and the sound leave it.
    const PackageLimits limits = PackageLimitsFromSettings();
    const std::optional<std::size_t> budget = job.settings.maxBytes;
    PackParts parts{job, limits, err};
    for (const std::size_t i : budget ? std::vector<std::size_t>{0, 2} : std::vector<std::size_t>{0, 1, 2}) {
        if (!parts.Take(i, job.settings)) {
            return kExitBadFile;
        }
    }
    std::array<PickedFile, 3>& files = parts.files;
    if (job.buttonAt) {
        files[0] = PictureOfAnimation(*options[1], *job.buttonAt);
        if (!files[0]) {
            err << files[0].status.failure().Line() << "\n";
            return kExitBadFile;
        }
    }
    std::vector<std::uint8_t> button;
    std::string buttonRemark;
    if (!files[0].bytes.empty()) {
        MadeButton made = makeButton(std::move(files[0]));
        if (!made.status) {
            err << made.status.failure() << "\n";
            return kExitBadFile;
        }
        button = std::move(made.image);
        buttonRemark = std::move(made.remark);
    }
    // The animation control's own answer, without a control (so on any thread): the GIF walked,
    // its frames decoded on the shared pool.
    const auto animationShows = [&] {
        if (!files[1].bytes.empty() && !AnimationLoads(files[1].bytes, resolution)) {
            files[1].Refuse("is not an animation or picture that can be shown.");
            err << files[1].status.failure().Line() << "\n";
            return false;
        }
        return true;
    };
    if (!budget && !animationShows()) {
        return kExitBadFile;
    }
    std::string tagLine;
    if (options[3]) {
        const TextCodec codec = PackageTextCodec();
        const auto encoded = codec.Encode(*options[3]);
        if (!encoded) {
            err << "The tag line has characters that the package text encoding (" << codec.name()
                << ") cannot hold.\n";
            return kExitBadFile;
        }
        if (encoded->size() > kMaxTagLineBytes) {
            err << "The tag line is " << encoded->size() << " bytes long; a package holds at most "
                << kMaxTagLineBytes << ".\n";
            return kExitBadFile;
        }
        tagLine = *encoded;
    }
    std::optional<BudgetKept> kept;
    if (budget) {
        kept = parts.FitBudget(*budget, button.size(), tagLine.size());
        if (!kept || !animationShows()) {
            return kExitBadFile;
        }
    }
    const GesturePackage package{std::move(button), std::move(files[1].bytes), std::move(files[2].bytes),
                                 std::move(tagLine)};
    if (const auto message = SaveCheckMessage(GestureParts::Of(package))) {
        err << *message << "\n";
        return kExitBadFile;
    }
    if (const IoStatus written = WriteGesturePackageFile(output, package, NewPackageGuid(), {}, limits);
        !written) {
        err << "The gesture could not be saved to " << output << ": " << written.failure().reason() << "\n";
        return kExitBadFile;
    }
    if (job.json) {
        QJsonArray converted;
        for (const auto& conversion : parts.conversions) {
            if (conversion) {
                converted.append(ConversionJson(*conversion));
            }
        }
        QJsonObject object;
        object["wrote"] = ToQString(output);
        object["conversions"] = converted;
        if (kept) {
            object["budget"] = kept->Json();
        }
        if (options[0] && !package.button.empty()) {
            // The button picture, and what it became when it was not shown as it is.
            QJsonObject picture;
            picture["file"] = ToQString(*options[0]);
            picture["firstPicture"] = !buttonRemark.empty();
            QJsonArray changes;
            if (!buttonRemark.empty()) {
                changes.append(ToQString(buttonRemark));
            }
            picture["changes"] = changes;
            object["button"] = picture;
        }
        PrintJson(object, out);
        return kExitOk;
    }
    if (job.batch) {
        out << "wrote " << output << "\n";
    }
    if (!buttonRemark.empty()) {
        out << (job.batch ? "  " : "") << *options[0] << ": " << buttonRemark << "\n";
    }
    for (const auto& conversion : parts.conversions) {
        if (conversion) {
            PrintConversion(*conversion, out, job.batch ? "  " : "");
        }
    }
    if (kept) {
        out << (job.batch ? "  " : "") << kept->Line() << "\n";
    }
    if (!job.batch) {
        out << "wrote " << output << "\n";
    }
    return kExitOk;
}

// An error message as one line of a batch's summary.
std::string OneLine(std::string text) {
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    for (char& c : text) {
        if (c == '\n') {
            c = ' ';
        }
    }
    return text;
}

// A batch's jobs run on the shared pool, but only the window thread may draw the buttons: the
// jobs hand their pictures to it here and wait, while it draws them in turn and collects what
// the jobs print.
class BatchRun {
public:
    struct Result {
        int code = kExitOk;
        std::string out;
        std::string err;
        bool done = false;
    };

    explicit BatchRun(std::size_t jobs) : m_results(jobs) {}

    // On a job's thread.
    MadeButton MakeButton(PickedFile picture) {
        Request request{std::move(picture), {}, false};
        std::unique_lock lock(m_mutex);
        m_requests.push_back(&request);
        m_wakeWindow.notify_one();
        m_buttonMade.wait(lock, [&] { return request.done; });
        return std::move(request.button);
    }

    // On a job's thread, once per job.
    void Finish(std::size_t job, Result result) {
        const std::lock_guard lock(m_mutex);
        result.done = true;
        m_results[job] = std::move(result);
        ++m_nFinished;
        m_wakeWindow.notify_one();
    }

    // On the window thread: draws buttons until every job has finished; @p report is called
    // for each job in order as soon as it and those before it have finished.
    void Serve(const std::function<void(std::size_t, const Result&)>& report) {
        ButtonMaker maker;
        std::size_t reported = 0;
        std::unique_lock lock(m_mutex);
        for (;;) {
            while (!m_requests.empty()) {
                Request* request = m_requests.front();
                m_requests.pop_front();
                lock.unlock();
                MadeButton button;
                try {
                    button = maker.Make(std::move(request->picture));
                } catch (const std::exception&) {
                    button = {}; // no button: the job's save check says so
                }
                lock.lock();
                request->button = std::move(button);
                request->done = true;
                m_buttonMade.notify_all();
            }
            while (reported < m_results.size() && m_results[reported].done) {
                const Result result = m_results[reported];
                lock.unlock();
                report(reported, result);
                lock.lock();
                ++reported;
            }
            if (m_nFinished == m_results.size() && m_requests.empty()) {
                return;
            }
            m_wakeWindow.wait(lock, [&] {
                return !m_requests.empty() || (reported < m_results.size() && m_results[reported].done);
            });
        }
    }

private:
    struct Request {
        PickedFile picture;
        MadeButton button;
        bool done;
    };

    std::mutex m_mutex;
    std::condition_variable m_wakeWindow;
    std::condition_variable m_buttonMade;
    std::deque<Request*> m_requests;
    std::vector<Result> m_results;
    std::size_t m_nFinished = 0;
};

int RunPackBatch(const std::string& path, std::ostream& out, std::ostream& err) {
    const FileReadResult read = ReadCommandInput(path, kMaxBatchFileSize);
    if (!read) {
        err << "The batch file " << InputName(path) << " could not be read: " << read.failure().reason()
            << "\n";
        return kExitBadFile;
    }
    // The jobs, one per line that has words; a line is named by its number in the file.
    struct Line {
        std::size_t number;
        PackJob job;
    };
    std::vector<Line> lines;
    const std::string text(read->begin(), read->end());
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        ++number;
        start = end + 1;
        const ShellWords split = ShellWords::Split(line);
        if (!split.error.empty()) {
            lines.push_back({number, PackJob{.usageError = split.error}});
        } else if (!split.words.empty()) {
            PackJob job = ReadPackJob(split.words);
            job.progress = false; // a batch reports a line per job, not a job's progress
            job.batch = true;
            lines.push_back({number, std::move(job)});
        }
    }
    // Two jobs writing one package would race for it: the later line fails instead.
    std::map<std::filesystem::path, std::size_t> outputs;
    for (Line& line : lines) {
        if (!line.job.usageError.empty()) {
            continue;
        }
        std::error_code error;
        std::filesystem::path key = std::filesystem::absolute(line.job.output, error).lexically_normal();
        const auto [at, added] = outputs.emplace(key, line.number);
        if (!added) {
            line.job.usageError =
                line.job.output + " is written by line " + std::to_string(at->second) + " already";
        }
    }

    const std::string name = InputName(path);
    const PictureResolution resolution = WindowResolution();
    BatchRun run(lines.size());
    JobBatch batch;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].job.usageError.empty()) {
            run.Finish(i, {kExitUsage, {}, lines[i].job.usageError + "\n"});
            continue;
        }
        // Submitted without waiting: this thread must stay free to draw the buttons.
        batch.Submit([&run, &lines, i, resolution] {
            BatchRun::Result result;
            std::ostringstream jobOut;
            std::ostringstream jobErr;
            try {
                result.code = Pack(
                    lines[i].job, [&run](PickedFile picture) { return run.MakeButton(std::move(picture)); },
                    resolution, jobOut, jobErr);
            } catch (const std::exception& e) {
                result.code = kExitBadFile;
                jobErr << "The gesture could not be made: " << e.what() << "\n";
            }
            result.out = jobOut.str();
            result.err = jobErr.str();
            run.Finish(i, std::move(result));
        });
    }
    int worst = kExitOk;
    std::size_t packed = 0;
    run.Serve([&](std::size_t i, const BatchRun::Result& result) {
        const std::string where = name + ":" + std::to_string(lines[i].number) + ": ";
        if (result.code == kExitOk) {
            ++packed;
            // The job's line, then what it did, one thing a line, as a single pack prints it.
            out << where << result.out;
            if (result.out.empty() || result.out.back() != '\n') {
                out << "\n";
            }
        } else {
            err << where << OneLine(result.err) << "\n";
            worst = std::max(worst, result.code);
        }
    });
    batch.Wait();
    out << "packed " << packed << " of " << lines.size() << " gestures\n";
    return worst;
}

} // namespace

int RunPackCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // --batch FILE stands alone: the jobs' own options are in the file.
    const auto end = std::find(args.begin(), args.end(), "--");
    if (const auto batch = std::find(args.begin(), end, kPackBatchOptions[0].name); batch != end) {
        if (batch != args.begin() || args.size() != 2) {
            return UsageError(err, args.size() < 2 ? "pack: --batch needs the file of jobs (or '-')"
                                                   : "pack: --batch takes the file of jobs and nothing else");
        }
        return RunPackBatch(args[1], out, err);
    }
    const PackJob job = ReadPackJob(args);
    if (!job.usageError.empty()) {
        return UsageError(err, "pack: " + job.usageError);
    }
    ButtonMaker maker;
    return Pack(
        job, [&maker](PickedFile picture) { return maker.Make(std::move(picture)); }, WindowResolution(), out,
        err);
}

} // namespace korvel
