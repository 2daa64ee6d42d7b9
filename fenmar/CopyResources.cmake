# Copies the files of SOURCE_DIR into TARGET_DIR (changed files only); nothing when SOURCE_DIR
# does not exist yet.
file(MAKE_DIRECTORY "${TARGET_DIR}")
if(EXISTS "${SOURCE_DIR}")
    file(COPY "${SOURCE_DIR}/" DESTINATION "${TARGET_DIR}")
endif()
