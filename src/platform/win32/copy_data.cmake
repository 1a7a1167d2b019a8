# Puts the data files beside the exe at every build: data/ first, else the test fixtures (with a
# warning), else a warning that the program folder is incomplete. Never fails the build.
#   cmake -DSOURCE_DIR=... -DDEST_DIR=... -DFILES="a;b" -P copy_data.cmake
foreach(f ${FILES})
  get_filename_component(dir "${DEST_DIR}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  if(EXISTS "${SOURCE_DIR}/data/${f}")
    file(COPY_FILE "${SOURCE_DIR}/data/${f}" "${DEST_DIR}/${f}" ONLY_IF_DIFFERENT)
  elseif(EXISTS "${SOURCE_DIR}/tests/fixtures/basic/${f}")
    message(WARNING "data/${f} is missing: ${DEST_DIR}/${f} is the test fixture's copy")
    file(COPY_FILE "${SOURCE_DIR}/tests/fixtures/basic/${f}" "${DEST_DIR}/${f}" ONLY_IF_DIFFERENT)
  else()
    message(WARNING "data/${f} is missing and no fixture has it: the exe in ${DEST_DIR} will not start without it")
  endif()
endforeach()
