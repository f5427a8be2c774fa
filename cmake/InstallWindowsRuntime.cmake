# Run by `cmake --install` on Windows builds: copies beside the program the
# DLLs of the toolchain's run-time (libstdc++, libgcc, winpthread) that it
# imports, found where the compiler finds its own libraries. A DLL that the
# toolchain does not have is the system's and stays out. Needs TAMSEL_EXE,
# TAMSEL_OBJDUMP and TAMSEL_CXX.
if(NOT TAMSEL_OBJDUMP OR NOT EXISTS "${TAMSEL_EXE}")
  return()
endif()
execute_process(COMMAND "${TAMSEL_OBJDUMP}" -p "${TAMSEL_EXE}"
  OUTPUT_VARIABLE imports COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${imports}")
foreach(line IN LISTS names)
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  execute_process(COMMAND "${TAMSEL_CXX}" -print-file-name=${dll}
    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${found}" AND EXISTS "${found}")
    file(INSTALL "${found}" DESTINATION "${CMAKE_INSTALL_PREFIX}")
  endif()
endforeach()
