# The SAT module TdmSAT and the pieces of its set-up.
target_sources(vorantis_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DataModuleSAT.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataModuleSAT.h
    ${CMAKE_CURRENT_LIST_DIR}/modulo/ConfiguracaoAparelho.cpp
    ${CMAKE_CURRENT_LIST_DIR}/modulo/ConfiguracaoAparelho.h
    ${CMAKE_CURRENT_LIST_DIR}/modulo/TextoOitoBits.cpp
    ${CMAKE_CURRENT_LIST_DIR}/modulo/TextoOitoBits.h)
