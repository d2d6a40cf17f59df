qv_add_test(test_comb_bank SOURCES ${CMAKE_CURRENT_LIST_DIR}/CombBankTest.cpp LIBS qv_engine)
