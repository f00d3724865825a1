// The module loading installs the call bindings of the host members once the redirections are in
// place. Which members those are is decided above the launcher (src/bindings), which hands its
// installer over at start-up; without one the module finds no host member bound.
#pragma once

namespace hm {

using CallBindingInstaller = void (*)();
void setCallBindingInstaller(CallBindingInstaller installer);
CallBindingInstaller callBindingInstaller();

}  // namespace hm
