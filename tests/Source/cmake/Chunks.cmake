# Tests of chunks, preset files, the exchange channel and the autoload. Every
# effect made here reads only temporary user and local folders.
set(_qv_chunk_tests ${CMAKE_CURRENT_SOURCE_DIR}/Chunks)

qv_add_test(test_fxp_file
  SOURCES ${_qv_chunk_tests}/FxpFileTest.cpp
  LIBS qv_fxp)

qv_add_test(test_chunk_xml
  SOURCES ${_qv_chunk_tests}/PresetXMLTest.cpp
  LIBS qv_core)

qv_add_test(test_effect_chunks
  SOURCES ${_qv_chunk_tests}/EffectChunkTest.cpp
  LIBS qv_core)
target_include_directories(test_effect_chunks PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Services)

qv_add_test(test_chunk_concurrency
  SOURCES ${_qv_chunk_tests}/ChunkConcurrencyTest.cpp
  LIBS qv_core
  LABELS concurrency)
target_include_directories(test_chunk_concurrency PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Services)
