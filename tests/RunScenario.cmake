# Runs one console scenario against a fresh store. Values that must survive a
# restart of the binary are checked by the GoogleTests that run it twice.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${BIN} --headless --script ${SCRIPT} --store ${WORK}/store.db
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "scenario ${SCRIPT} failed (exit ${rc})")
endif()
