# vorantis_biblioteca(<folder> <sources...>): the library of one folder, vorantis_<folder> with
# "/" as "_", linked to the libraries of the folders cmake/bibliotecas.txt lets it use and to
# nothing else of the project, so that an include the list does not allow also fails to link.
file(STRINGS "${PROJECT_SOURCE_DIR}/cmake/bibliotecas.txt" vorantis_bibliotecas REGEX "^[a-z]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/cmake/bibliotecas.txt")

function(vorantis_alvo_da_pasta pasta saida)
    string(REPLACE "/" "_" nome "${pasta}")
    set(${saida} "vorantis_${nome}" PARENT_SCOPE)
endfunction()

function(vorantis_biblioteca pasta)
    vorantis_alvo_da_pasta("${pasta}" alvo)
    set(usa)
    set(listada FALSE)
    foreach(linha ${vorantis_bibliotecas})
        string(REGEX MATCH "^([a-z/_]+):(.*)$" _ "${linha}")
        if(CMAKE_MATCH_1 STREQUAL pasta)
            set(listada TRUE)
            separate_arguments(pastas UNIX_COMMAND "${CMAKE_MATCH_2}")
            foreach(outra ${pastas})
                vorantis_alvo_da_pasta("${outra}" dependencia)
                list(APPEND usa ${dependencia})
            endforeach()
        endif()
    endforeach()
    if(NOT listada)
        message(FATAL_ERROR "vorantis_biblioteca(${pasta}): the folder is not in cmake/bibliotecas.txt")
    endif()
    add_library(${alvo} STATIC ${ARGN})
    target_link_libraries(${alvo} PUBLIC vorantis_settings ${usa})
    target_include_directories(${alvo} PUBLIC "${PROJECT_SOURCE_DIR}")
endfunction()

# vorantis_verifica_bibliotecas(): for each library, a program that links every object of it with
# only the libraries the list allows it. A symbol it uses from a library the list does not allow
# is then undefined there, and the build fails, even though the programs that link everything
# would have found the symbol.
function(vorantis_verifica_bibliotecas)
    file(WRITE "${PROJECT_BINARY_DIR}/verifica_biblioteca.cpp" "int main() { return 0; }\n")
    foreach(linha ${vorantis_bibliotecas})
        string(REGEX MATCH "^([a-z/_]+):" _ "${linha}")
        vorantis_alvo_da_pasta("${CMAKE_MATCH_1}" alvo)
        add_executable(${alvo}_verificada "${PROJECT_BINARY_DIR}/verifica_biblioteca.cpp")
        target_link_libraries(${alvo}_verificada PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${alvo}>")
        set_target_properties(${alvo}_verificada PROPERTIES AUTOMOC OFF AUTORCC OFF)
    endforeach()
endfunction()
