#include "editor/MediaLibrary.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <vector>

namespace korvel {

namespace {

constexpr const char* kModuleFile = "korvel-media.so";

// Where the module may be: beside an installed program, and, only for a program that runs from
// the build tree it was built in, in that build. An installed program never looks into a build
// folder, which may be anyone's.
std::vector<std::filesystem::path> Candidates() {
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    if (error) {
        return candidates;
    }
    candidates.push_back(program.parent_path().parent_path() / "lib" / "zandro-korvel" / "modules" /
                         kModuleFile);
#if defined(KORVEL_BUILD_DIR) && defined(KORVEL_BUILD_MEDIA_MODULE)
    const std::string build = std::string(KORVEL_BUILD_DIR) + "/";
    if (program.native().starts_with(build)) {
        candidates.emplace_back(KORVEL_BUILD_MEDIA_MODULE);
    }
#endif
    return candidates;
}

struct Loaded {
    const media::MediaModuleApi* api = nullptr;
    std::string why;
};

Loaded Load() {
    Loaded loaded;
    loaded.why = "the media module " + std::string(kModuleFile) + " is not installed";
    for (const std::filesystem::path& candidate : Candidates()) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error)) {
            continue;
        }
        // Kept loaded for the life of the process: its code may run until the end.
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* reason = dlerror();
            loaded.why = reason != nullptr ? reason : "the media module could not be loaded";
            continue;
        }
        using Entry = const media::MediaModuleApi* (*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(handle, media::kMediaModuleEntry));
        const media::MediaModuleApi* api = entry != nullptr ? entry() : nullptr;
        if (api == nullptr || api->version != media::kMediaModuleVersion) {
            loaded.why = candidate.native() + " is not this program's media module";
            dlclose(handle);
            continue;
        }
        loaded.api = api;
        loaded.why.clear();
        return loaded;
    }
    return loaded;
}

} // namespace

Result<const media::MediaModuleApi*, std::string> MediaLibrary::Get() {
    static const Loaded loaded = Load(); // once, whichever thread asks first
    if (loaded.api == nullptr) {
        return loaded.why;
    }
    return loaded.api;
}

} // namespace korvel
