# Plays one kept recording again with every frame checked. A change to the game
# that alters play makes it diverge at the first frame it reaches; when that is
# meant, the recording is made again (the message says how).
execute_process(COMMAND ${BIN} --headless --replay ${RECORDING} --check RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  get_filename_component(name ${RECORDING} NAME_WE)
  get_filename_component(folder ${RECORDING} DIRECTORY)
  if(EXISTS ${folder}/${name}.vxs)
    set(again "tools/record_tests.sh ${name}")
  else()
    set(again "tools/record_window.py ${name}")
  endif()
  message(FATAL_ERROR "${name}.vxr does not replay as recorded (exit ${rc}). If the change is meant to "
    "alter play, make it again with ${again} (docs/recording.md).")
endif()
