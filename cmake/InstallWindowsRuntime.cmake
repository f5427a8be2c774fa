# Run by `cmake --install` on Windows builds: copies beside the program the
# DLLs of the toolchain's run-time (libstdc++, libgcc, winpthread) that it
# needs, directly or through one another, found where the compiler finds its
# own libraries, and strips them. A DLL that the toolchain does not have is
# the system's and stays out. Needs TAMSEL_EXE, TAMSEL_OBJDUMP, TAMSEL_STRIP
# and TAMSEL_CXX.
if(NOT TAMSEL_OBJDUMP OR NOT EXISTS "${TAMSEL_EXE}")
  return()
endif()
set(pending "${TAMSEL_EXE}")
set(seen)
while(pending)
  list(POP_FRONT pending binary)
  execute_process(COMMAND "${TAMSEL_OBJDUMP}" -p "${binary}"
    OUTPUT_VARIABLE imports COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${imports}")
  foreach(line IN LISTS names)
    string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" key)
    list(FIND seen "${key}" known)
    if(known GREATER -1)
      continue()
    endif()
    list(APPEND seen "${key}")
    execute_process(COMMAND "${TAMSEL_CXX}" -print-file-name=${dll}
      OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${found}" AND EXISTS "${found}")
      file(INSTALL "${found}" DESTINATION "${CMAKE_INSTALL_PREFIX}")
      set(copied "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${dll}")
      if(TAMSEL_STRIP)
        execute_process(COMMAND "${TAMSEL_STRIP}" --strip-unneeded "${copied}" COMMAND_ERROR_IS_FATAL ANY)
      endif()
      list(APPEND pending "${found}")
    endif()
  endforeach()
endwhile()
