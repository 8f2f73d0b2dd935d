# Every program is built hardened, as Debian builds its packages: position-independent
# executables, read-only relocations bound at start-up, stack protection and the fortified C
# library calls (which need optimisation, so not in a Debug build, nor beside the sanitizers).
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
add_compile_options(-fstack-protector-strong)
if(NOT HEX_SANITIZE)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
# An installation that strips (the package's) strips as Debian does, the compiler's notes too.
set(CMAKE_STRIP ${CMAKE_CURRENT_LIST_DIR}/strip-like-debian)
