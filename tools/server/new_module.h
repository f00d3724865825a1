// `new-module`: a folder to start a script module from: its C# source (the entry type the host
// calls and a script component), a build line (build.sh: mcs against the host API assembly, the
// symbols under the name the desktop start reads) and a run line (run.sh: the desktop start on
// it). The scripts find everything relative to their own folder, so the folder may be moved.
#pragma once

#include <string>

namespace hm {

struct NewModuleOptions {
    std::string folder;   // made here; must not exist or be empty
    std::string hostApi;  // Hollowmere.Host.dll
    std::string client;   // the hollowmere executable
};

// The files of the template, written; the text to print. Throws PublishRefused when the folder
// holds anything or a path is missing.
std::string makeNewModule(const NewModuleOptions& options);

}  // namespace hm
