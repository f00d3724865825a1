// The one source of the targets that make the build's precompiled headers: it compiles the
// precompiled header of its variant and nothing else (see hm_use_precompiled in variants.cmake).
