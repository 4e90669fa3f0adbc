# Run by ctest: every poisoned header must stop a compile with the layer message, while a probe of
# an engine-core header compiles with the same flags (so the refusals are not some other failure).
# Inputs: COMPILER, POISON_DIR, SOURCE_DIR, WORK_DIR, HEADERS (a ;-list, passed with | for ;).
string(REPLACE "|" ";" HEADERS "${HEADERS}")
file(MAKE_DIRECTORY ${WORK_DIR})
set(flags -std=c++20 -fsyntax-only -I${POISON_DIR} -I${SOURCE_DIR})

function(probe name text out_result out_output)
  set(file ${WORK_DIR}/${name}.cpp)
  file(WRITE ${file} "${text}\n")
  execute_process(COMMAND ${COMPILER} ${flags} ${file}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

probe(control "#include \"engine/World.h\"\n#include \"game/race/RunnerModel.h\"" result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the control probe does not compile:\n${output}")
endif()

set(index 0)
foreach(header ${HEADERS})
  math(EXPR index "${index} + 1")
  probe(probe_${index} "#include <${header}>" result output)
  if(result EQUAL 0 OR NOT output MATCHES "is platform code")
    message(FATAL_ERROR "including ${header} was not refused:\n${output}")
  endif()
endforeach()
message(STATUS "${index} platform headers refused")
