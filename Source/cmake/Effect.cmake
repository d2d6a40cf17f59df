# The effect object: construction and identity, the audio road, the parameter
# road, programs, chunks and the editor's side. The VST entry (VSTEntry.cpp)
# is not part of qv_core; only the VST deliverable builds it.
target_sources(qv_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/NRV_vst.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/NRV_vstAudio.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/NRV_vstParameter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/NRV_vstPrograms.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/NRV_vstChunk.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/NRV_vstEditor.cpp)
target_link_libraries(qv_core PUBLIC qv_platform_vst qv_parameter)
