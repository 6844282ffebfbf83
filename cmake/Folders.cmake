# qv09_library(folder deps...): a static library of every .cpp in the folder.
# A folder without sources yet becomes an interface library, so the chain of
# dependencies holds while the folders fill.
function(qv09_library folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX ".*/main\\.cpp$")
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  if(srcs)
    add_library(qv09_${folder} STATIC ${srcs} ${hdrs})
    target_link_libraries(qv09_${folder} PUBLIC ${ARGN})
    target_include_directories(qv09_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
  else()
    add_library(qv09_${folder} INTERFACE)
    target_link_libraries(qv09_${folder} INTERFACE ${ARGN})
  endif()
endfunction()

# qv09_tests(folder [deps...]): one test executable of every .cpp in
# tests/<folder>, linked to its folder's library and the extra deps (the
# simulator, for the tests that run against it).
function(qv09_tests folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${folder} ${srcs})
  target_link_libraries(test_${folder} PRIVATE qv09_${folder} ${ARGN} qv09_testsupport GTest::gmock Qt6::Test)
  gtest_discover_tests(test_${folder}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
