/*
 * Wraps dlopen, dlsym and dlclose: Load binds every symbol at once and keeps them local, and each
 * object owns its handle, closing it when destroyed.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

namespace narvo {

TResultOr<std::unique_ptr<TDynamicLibrary>> TDynamicLibrary::Load(const std::string& Path) {
    void* Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
        // The loader's own reason when it gives one, else a message naming the path.
        const char* Why = dlerror();
        return TResult::Failure(TErrorCode::Unreadable, Why ? Why : "cannot load " + Path);
    }
    return std::unique_ptr<TDynamicLibrary>(new TDynamicLibrary(Handle));
}

TDynamicLibrary::~TDynamicLibrary() {
    dlclose(Handle_);
}

void* TDynamicLibrary::FindExport(const char* Name) const {
    return dlsym(Handle_, Name);
}

} // namespace narvo
