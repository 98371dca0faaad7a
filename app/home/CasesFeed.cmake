# The featured cases feed's address, a build setting: an HTTPS address of a case file, or empty
# for no feed (the cached copy, if any, is still shown). Written into a generated header that
# only RemoteCasesFeed.cpp includes, so changing it rebuilds one file.
set(KELMORA_CASES_FEED_URL "" CACHE STRING
    "HTTPS address of the featured cases feed (empty: no feed)")
if(KELMORA_CASES_FEED_URL AND NOT KELMORA_CASES_FEED_URL MATCHES "^https://[^\"\\\\ ]+$")
    message(FATAL_ERROR
        "KELMORA_CASES_FEED_URL must be an https:// address without spaces or quotes")
endif()
set(KELMORA_CASES_FEED_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/CasesFeedAddress.h.in
    ${KELMORA_CASES_FEED_GENERATED_DIR}/app/home/CasesFeedAddress.h @ONLY)
target_include_directories(KelmoraApp PRIVATE ${KELMORA_CASES_FEED_GENERATED_DIR})
