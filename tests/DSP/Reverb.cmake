qv_add_test(test_reverb_params SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReverbParamsTest.cpp LIBS qv_engine)
qv_add_test(test_reverb_process SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReverbProcessTest.cpp LIBS qv_engine)
qv_add_test(test_reverb_acoustics SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReverbAcousticsTest.cpp LIBS qv_engine)
qv_add_test(test_reverb_concurrency SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReverbConcurrencyTest.cpp LIBS qv_engine
  LABELS concurrency)
qv_add_test(test_reverb_apply SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReverbApplyTest.cpp LIBS qv_engine)
