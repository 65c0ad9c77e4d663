# Compiles one case of tests/fixtures/slot_table/bad_tables.cc: with MESSAGE
# the compile must fail with an error matching it, without it succeed.
execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${SRC} -DZK_CASE_${CASE}
                        ${SRC}/tests/fixtures/slot_table/bad_tables.cc
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(MESSAGE)
  if(status EQUAL 0)
    message(FATAL_ERROR "the ${CASE} table compiled")
  endif()
  if(NOT out MATCHES "error:[^\n]*${MESSAGE}")
    message(FATAL_ERROR "the ${CASE} table failed without naming '${MESSAGE}':\n${out}")
  endif()
elseif(NOT status EQUAL 0)
  message(FATAL_ERROR "the good table did not compile:\n${out}")
endif()
