// The sound's shaping, judged from outside and timed as whole processes. Ten varied sounds made
// here with ffmpeg's generators (a tone, noise bursts, chords, speech-like noise, a quiet one at
// -35 LUFS, a clipped one, a clip's track, a bass line, drum hits and a square wave) are converted
// by `korvel convert` and measured by FFmpeg's own ebur128 filter (peak=true): each must end
// within 1 LU of -16 LUFS and at most -1.0 dBTP. Then a 20 s stereo sound is converted with
// loudness, fades and the chat format, against FFmpeg's two-pass loudnorm to the same format.
//
//   korvel_sound_bench [--tool PATH] [--rounds N]
//
// Exits 1 when a sound misses the target or the peak, or when ours is slower than loudnorm.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What @p command prints (its error output too), and whether it succeeded.
std::optional<std::string> Output(const std::string& command) {
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string text;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        text += buffer.data();
    }
    return pclose(pipe) == 0 ? std::optional(text) : std::nullopt;
}

// The number after the last @p key in @p text.
std::optional<double> After(const std::string& text, const std::string& key) {
    const std::size_t at = text.rfind(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str() + at + key.size(), &end);
    return end == text.c_str() + at + key.size() ? std::nullopt : std::optional(value);
}

struct Level {
    double loudness = 0;
    double truePeak = 0;
};

// FFmpeg's ebur128 filter's summary of @p path.
std::optional<Level> Judge(const fs::path& path) {
    const auto text =
        Output("ffmpeg -hide_banner -nostats -i '" + path.string() + "' -af ebur128=peak=true -f null -");
    if (!text) {
        return std::nullopt;
    }
    const auto loudness = After(*text, "I:");
    const auto peak = After(*text, "Peak:");
    if (!loudness || !peak) {
        return std::nullopt;
    }
    return Level{*loudness, *peak};
}

double SecondsOf(const std::string& command, int rounds) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
            return -1;
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::string tool = KORVEL_TOOL_PATH;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--tool") {
            tool = argv[i + 1];
        } else if (std::string(argv[i]) == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    const fs::path dir = fs::temp_directory_path() / ("korvel-sound-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const auto make = [&dir](const std::string& name, const std::string& args) {
        return std::system(("ffmpeg -v error -y " + args + " '" + (dir / name).string() + "'").c_str()) == 0;
    };
    struct Sound {
        const char* name;
        std::string args;
    };
    const std::vector<Sound> sounds = {
        {"tone.mp3", "-f lavfi -i sine=f=440:d=5:sample_rate=44100 -af volume=0.3"},
        {"bursts.mp3",
         "-f lavfi -i anoisesrc=d=5:c=pink:a=0.5 -af \"volume='if(lt(mod(t,0.5),0.2),1,0)':eval=frame\""},
        {"chords.mp3",
         "-f lavfi -i \"aevalsrc='0.15*(sin(2*PI*261.6*t)+sin(2*PI*329.6*t)+sin(2*PI*392*t))*(0.6+0.4*"
         "sin(2*PI*0.5*t))|0.15*(sin(2*PI*196*t)+sin(2*PI*246.9*t)+sin(2*PI*293.7*t))':s=44100:d=6\""},
        {"speech.mp3",
         "-f lavfi -i anoisesrc=d=6:a=0.6 -af \"bandpass=f=900:w=700,volume='0.05+0.95*pow(abs(sin(2*"
         "PI*2.3*t)),3)':eval=frame\""},
        {"quiet.wav", ""}, // the chords made to measure -35 LUFS, below
        {"clipped.wav", "-f lavfi -i sine=f=220:d=4:sample_rate=44100 -af volume=12 -c:a pcm_s16le"},
        {"clip.mp4",
         "-f lavfi -i testsrc=s=160x120:r=25:d=5 -f lavfi -i \"aevalsrc='0.4*sin(2*PI*(300+200*sin(2*PI*"
         "t))*t)*(lt(mod(t,1),0.6))':s=48000:d=5\" -c:v mpeg4 -c:a aac -shortest"},
        {"bass.mp3",
         "-f lavfi -i \"aevalsrc='0.5*sin(2*PI*55*t)+0.4*sin(2*PI*110*t)*exp(-8*mod(t,0.5))':s=44100:d=5\""},
        {"drums.mp3",
         "-f lavfi -i "
         "\"aevalsrc='0.9*sin(2*PI*100*t)*exp(-30*mod(t,0.5))+0.02*sin(2*PI*3000*t)':s=44100:d=5\""},
        {"square.mp3", "-f lavfi -i \"aevalsrc='0.9*(gt(sin(2*PI*150*t),0)*2-1)':s=44100:d=4\""},
    };
    bool ok = true;
    for (const Sound& sound : sounds) {
        if (!sound.args.empty() && !make(sound.name, sound.args)) {
            std::fprintf(stderr, "could not make %s\n", sound.name);
            return 1;
        }
    }
    if (const auto chords = Judge(dir / "chords.mp3")) {
        char volume[64];
        std::snprintf(volume, sizeof volume, "volume=%.2fdB", -35 - chords->loudness);
        make("quiet.wav", "-i '" + (dir / "chords.mp3").string() + "' -af " + volume + " -c:a pcm_s16le");
    }
    std::printf("%-12s %10s %10s %10s %10s\n", "sound", "in LUFS", "out LUFS", "out dBTP", "");
    for (const Sound& sound : sounds) {
        const fs::path in = dir / sound.name;
        const fs::path out = dir / (std::string(sound.name) + ".out.wav");
        // A WAV is levelled only when asked: --loudness -16 asks.
        const bool converted = std::system(("'" + tool + "' convert '" + in.string() + "' '" + out.string() +
                                            "' --loudness -16 >/dev/null")
                                               .c_str()) == 0;
        const auto before = Judge(in);
        const auto after = converted ? Judge(out) : std::nullopt;
        const bool good = before && after && std::abs(after->loudness + 16) <= 1.0 && after->truePeak <= -1.0;
        ok = ok && good;
        std::printf("%-12s %10.1f %10.1f %10.1f %10s\n", sound.name, before ? before->loudness : NAN,
                    after ? after->loudness : NAN, after ? after->truePeak : NAN, good ? "ok" : "MISSED");
    }

    // Speed: a 20 s stereo sound at 44.1 kHz into a chat WAV levelled to -16 LUFS.
    make("long.mp3",
         "-f lavfi -i \"aevalsrc='0.15*(sin(2*PI*261.6*t)+sin(2*PI*329.6*t))*(0.6+0.4*sin(2*PI*0.5*t))|"
         "0.15*(sin(2*PI*196*t)+sin(2*PI*392*t))+0.05*random(0)':s=44100:d=20\"");
    const std::string in = (dir / "long.mp3").string();
    const std::string ours =
        "'" + tool + "' convert '" + in + "' '" + (dir / "ours.wav").string() + "' --sound-format chat";
    const auto measure = Output("ffmpeg -hide_banner -nostats -i '" + in +
                                "' -af loudnorm=I=-16:TP=-1:print_format=json -f null -");
    const auto measured = [&measure](const char* key) {
        return measure ? After(*measure, std::string("\"") + key + "\" : \"") : std::nullopt;
    };
    char second[512];
    std::snprintf(
        second, sizeof second,
        "loudnorm=I=-16:TP=-1:measured_I=%.2f:measured_TP=%.2f:measured_LRA=%.2f:measured_thresh=%.2f:"
        "offset=%.2f:linear=true",
        measured("input_i").value_or(-20), measured("input_tp").value_or(-1),
        measured("input_lra").value_or(5), measured("input_thresh").value_or(-30),
        measured("target_offset").value_or(0));
    const std::string theirs = "sh -c \"ffmpeg -v error -y -i '" + in +
                               "' -af loudnorm=I=-16:TP=-1:print_format=json "
                               "-f null - && ffmpeg -v error -y -i '" +
                               in + "' -af " + second + " -ar 22050 -ac 1 -c:a pcm_s16le '" +
                               (dir / "theirs.wav").string() + "'\"";
    const double ourTime = SecondsOf(ours, rounds);
    const double theirTime = SecondsOf(theirs, rounds);
    const double ratio = ourTime / theirTime;
    std::printf(
        "20 s stereo to chat at -16 LUFS: korvel convert %.3f s, ffmpeg two-pass loudnorm %.3f s: %.2fx\n",
        ourTime, theirTime, ratio);
    if (const auto judged = Judge(dir / "ours.wav")) {
        std::printf("  korvel's: %.1f LUFS, %.1f dBTP\n", judged->loudness, judged->truePeak);
    }
    if (const auto judged = Judge(dir / "theirs.wav")) {
        std::printf("  loudnorm's: %.1f LUFS, %.1f dBTP\n", judged->loudness, judged->truePeak);
    }
    ok = ok && ourTime > 0 && theirTime > 0 && ratio <= 1.0;
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
