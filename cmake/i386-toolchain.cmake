# The 32-bit x86 build: the same sources with -m32, large-file support and
# the 32-bit values. Where this machine's kernel runs no 32-bit program, the
# tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# Without large-file support readdir fails on 64-bit inode numbers.
set(CMAKE_C_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-m32")
endforeach()
# pkg-config answers for the i386 libraries (libxml2).
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(CTRLPKG_BUILD_32BIT ON CACHE BOOL "Build the 32-bit variant values" FORCE)

# A trivial 32-bit program tells whether the toolchain is there and whether
# the kernel runs it; a missing toolchain stops the configure.
set(_probe_dir "${CMAKE_CURRENT_BINARY_DIR}/i386-probe")
file(MAKE_DIRECTORY "${_probe_dir}")
file(WRITE "${_probe_dir}/probe.c" "int main(void) { return sizeof(void*) == 4 ? 0 : 1; }\n")
execute_process(COMMAND cc -m32 probe.c -o probe WORKING_DIRECTORY "${_probe_dir}"
                RESULT_VARIABLE _probe_build OUTPUT_QUIET ERROR_QUIET)
if(NOT _probe_build EQUAL 0)
  message(FATAL_ERROR "The 32-bit x86 toolchain is missing: 'cc -m32' cannot build a program (install g++-multilib)")
endif()
execute_process(COMMAND ./probe WORKING_DIRECTORY "${_probe_dir}" RESULT_VARIABLE _probe_run OUTPUT_QUIET ERROR_QUIET)
if(NOT _probe_run EQUAL 0 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(CTRL_QEMU_I386 qemu-i386)
  if(NOT CTRL_QEMU_I386)
    message(FATAL_ERROR "This kernel runs no 32-bit program and qemu-i386 is missing (install qemu-user)")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CTRL_QEMU_I386};-L;/")
endif()
