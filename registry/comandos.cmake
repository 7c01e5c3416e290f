# The device commands of the registry window: the status report in the core, the commands with
# their dialogs beside the window.
target_sources(vorantis_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/RelatorioStatus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RelatorioStatus.h)
target_sources(vorantis_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ComandosAparelho.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ComandosAparelho.h)
