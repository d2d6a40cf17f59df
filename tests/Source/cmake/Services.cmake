# Tests of the message catalogue and the preference store. Each store test
# points the user and local folders at temporary folders only.
set(_qv_services_tests ${CMAKE_CURRENT_SOURCE_DIR}/Services)

qv_add_test(test_messages
  SOURCES ${_qv_services_tests}/QVRMessageTest.cpp
  LIBS qv_core)
target_compile_definitions(test_messages PRIVATE "QV_TEST_VERSION_STRING=\"${QV_VERSION_STRING}\"")

qv_add_test(test_preference
  SOURCES ${_qv_services_tests}/CPreferenceTest.cpp
  LIBS qv_core)

qv_add_test(test_preference_concurrency
  SOURCES ${_qv_services_tests}/CPreferenceConcurrencyTest.cpp
  LIBS qv_core
  LABELS concurrency)

qv_add_test(test_preference_unload
  SOURCES ${_qv_services_tests}/CPreferenceUnloadTest.cpp
  LIBS qv_core
  LABELS concurrency)
