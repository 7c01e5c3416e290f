# Install rules and the two Debian 12 packages (scripts/package runs CPack on the build folder).
# vorantis: programs in /usr/bin, the device host in /usr/lib/vorantis, the schema and the
# database scripts in /usr/share/vorantis, which keeps the scripts' own relative paths (../db,
# common.sh). vorantis-emulador: the emulator alone, for demos and tests. A device row naming the
# emulator answers "F" with real-looking keys for sales no one reports, so a shop's machine must
# not have it by accident: it is a package of its own, in a folder outside PASTAS_BIBLIOTECAS,
# and becomes a device only when root copies it into a trusted folder.
set(vorantis_share share/vorantis)
set(vorantis_lib lib/vorantis)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME vorantis)

install(TARGETS vorantis vorantisd vorantis-pdv RUNTIME DESTINATION bin)
# One folder deeper than /usr/lib/<name>: there CPack would add ldconfig calls, of no use for a
# library that is only ever loaded by its path (and lintian warns about them).
install(TARGETS satemulador LIBRARY DESTINATION lib/vorantis-emulador/aparelho COMPONENT emulador)
install(FILES packaging/copyright DESTINATION share/doc/vorantis-emulador COMPONENT emulador)
install(FILES packaging/lintian-overrides-emulador DESTINATION share/lintian/overrides
    RENAME vorantis-emulador COMPONENT emulador)
# The device host runs one maker's library in a process of its own (ISOLAR_APARELHOS=1); the
# package's Config.ini names it in HOSPEDEIRO_APARELHOS.
install(TARGETS vorantis-sat-host RUNTIME DESTINATION ${vorantis_lib})
# Where makers' device libraries go: the one folder under /usr that Config.ini trusts.
install(DIRECTORY DESTINATION ${vorantis_lib}/aparelhos)
install(PROGRAMS packaging/check-config DESTINATION ${vorantis_lib})
install(FILES db/schema.sql db/grants.sql DESTINATION ${vorantis_share}/db)
install(DIRECTORY db/upgrades DESTINATION ${vorantis_share}/db FILES_MATCHING PATTERN "*.sql")
install(PROGRAMS scripts/create-database scripts/upgrade-database scripts/grant-database
    scripts/create-service-user DESTINATION ${vorantis_share}/scripts)
install(FILES scripts/common.sh DESTINATION ${vorantis_share}/scripts)
install(FILES README.md DESTINATION share/doc/vorantis)
# The guides, in docs/ beside the README as in the sources, so that the README's links and the
# guides' pictures of the windows resolve in the installed copy too.
install(FILES docs/operador.md docs/integrador.md docs/desenvolvedor.md
    DESTINATION share/doc/vorantis/docs)
install(DIRECTORY docs/screenshots DESTINATION share/doc/vorantis/docs)
install(FILES packaging/copyright DESTINATION share/doc/vorantis)
install(FILES packaging/lintian-overrides DESTINATION share/lintian/overrides RENAME vorantis)

# Debian wants the changelog and the manual pages compressed with gzip -9n, which keeps no name
# or time stamp, so the same sources give the same package.
find_program(VORANTIS_GZIP gzip REQUIRED)
set(vorantis_gzipped "${CMAKE_BINARY_DIR}/packaging")
set(vorantis_gz_files)
foreach(fonte IN ITEMS changelog.Debian man/vorantis.1 man/vorantisd.1 man/vorantis-pdv.1)
    get_filename_component(nome "${fonte}" NAME)
    set(saida "${vorantis_gzipped}/${nome}.gz")
    add_custom_command(OUTPUT "${saida}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${vorantis_gzipped}"
        COMMAND "${VORANTIS_GZIP}" -9n -c "${PROJECT_SOURCE_DIR}/packaging/${fonte}" > "${saida}"
        DEPENDS "${PROJECT_SOURCE_DIR}/packaging/${fonte}"
        VERBATIM)
    list(APPEND vorantis_gz_files "${saida}")
endforeach()
add_custom_target(vorantis_package_docs ALL DEPENDS ${vorantis_gz_files})
install(FILES "${vorantis_gzipped}/changelog.Debian.gz" DESTINATION share/doc/vorantis)
install(FILES "${vorantis_gzipped}/changelog.Debian.gz" DESTINATION share/doc/vorantis-emulador
    COMPONENT emulador)
install(FILES "${vorantis_gzipped}/vorantis.1.gz" "${vorantis_gzipped}/vorantisd.1.gz"
    "${vorantis_gzipped}/vorantis-pdv.1.gz" DESTINATION share/man/man1)
install(FILES packaging/vorantisd.service DESTINATION /lib/systemd/system)
# The settings' template: postinst copies it to /etc/vorantis once and may then write the service's
# password into the copy, which a conffile's maintainer script must not do.
install(FILES packaging/Config.ini DESTINATION ${vorantis_share})

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL vorantis emulador)
set(CPACK_PACKAGE_NAME vorantis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vorantis)
# The project has no mail domain of its own yet: .invalid is reserved for names that never resolve.
set(CPACK_PACKAGE_CONTACT "Vorantis <equipe@vorantis.invalid>")
# Each package's description as Debian shows it: the summary on the first line, then lines within
# 80 columns, each led by a space in the control file (CPack adds it). No common summary is set,
# since CPack would put it in front of both.
set(CPACK_DEBIAN_VORANTIS_DESCRIPTION
    "shares a pool of SAT fiscal devices among point-of-sale stations
Vorantis watches the Firebird coupon table of the point-of-sale programs
and has a free SAT device authorise each waiting sale and cancellation.
The package holds the window (vorantis), the service (vorantisd, started by
systemd as the user vorantis), a reference point-of-sale client
(vorantis-pdv), the device host, the database schema and the scripts that
create and upgrade a database.")
set(CPACK_DEBIAN_EMULADOR_DESCRIPTION
    "SAT device emulator for trying and testing Vorantis
A library that Vorantis loads like a maker's SAT library and that answers
like a device: it authorises sales with real-looking keys that no tax
authority ever receives. For demonstrations and tests only; a shop never
installs it.
.
The library lies in /usr/lib/vorantis-emulador/aparelho, outside the folders
the service trusts: root copies it into a trusted folder to make a device of
it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SOURCE vorantis)
# The libraries' packages come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_VORANTIS_PACKAGE_NAME vorantis)
# The scripts need isql-fb and adduser.
set(CPACK_DEBIAN_VORANTIS_PACKAGE_DEPENDS "adduser, firebird3.0-utils")
# The database may live on another machine.
set(CPACK_DEBIAN_VORANTIS_PACKAGE_RECOMMENDS firebird3.0-server)
set(CPACK_DEBIAN_VORANTIS_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/debian/postinst"
    "${PROJECT_SOURCE_DIR}/packaging/debian/prerm"
    "${PROJECT_SOURCE_DIR}/packaging/debian/postrm")
set(CPACK_DEBIAN_EMULADOR_PACKAGE_NAME vorantis-emulador)
# Of use only to the programs of the same build: "vorantis (= <version>-<release>)".
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_EMULADOR_DEPENDS vorantis)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
