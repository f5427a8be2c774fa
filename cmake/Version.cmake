# The program's version, stated once in project() (1.0.0). The packages name it
# as it is; the version resources of both platforms name four parts, the
# missing ones 0 (1.0.0.0), as TAMSEL_FILE_VERSION and, for resource scripts,
# as the generated header tamsel_version.h (target tamsel_version).
set(TAMSEL_FILE_VERSION_PARTS)
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND TAMSEL_FILE_VERSION_PARTS 0)
  else()
    list(APPEND TAMSEL_FILE_VERSION_PARTS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN TAMSEL_FILE_VERSION_PARTS "." TAMSEL_FILE_VERSION)
list(JOIN TAMSEL_FILE_VERSION_PARTS "," TAMSEL_FILE_VERSION_NUMBERS)

configure_file(${CMAKE_CURRENT_LIST_DIR}/tamsel_version.h.in
  ${PROJECT_BINARY_DIR}/generated/tamsel_version.h @ONLY)
add_library(tamsel_version INTERFACE)
target_include_directories(tamsel_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
