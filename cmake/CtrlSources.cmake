# ctrl_or_placeholder(<var>): an empty unit in place of a list with no sources,
# so a unit's target exists before its first source lands.
set(CTRL_EMPTY_UNIT ${CMAKE_BINARY_DIR}/ctrl_empty_unit.cpp)
file(WRITE ${CTRL_EMPTY_UNIT} "")
macro(ctrl_or_placeholder var)
  if(NOT ${var})
    set(${var} ${CTRL_EMPTY_UNIT})
  endif()
endmacro()
