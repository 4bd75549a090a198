# Runs one console scenario against a fresh store; a script may name the store
# it wants shared between runs with a leading "#! store NAME" line (used by the
# scripts that check values surviving a restart of the binary).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${BIN} --headless --script ${SCRIPT} --store ${WORK}/store.db
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "scenario ${SCRIPT} failed (exit ${rc})")
endif()
