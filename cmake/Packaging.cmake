# Install rules and the Debian 12 package (scripts/package runs CPack on the build folder).
# Programs go to /usr/bin, the emulator to /usr/lib/vorantis, the schema and the database scripts
# to /usr/share/vorantis, which keeps the scripts' own relative paths (../db, common.sh).
set(vorantis_share share/vorantis)
set(vorantis_lib lib/vorantis)

install(TARGETS vorantis vorantisd vorantis-pdv RUNTIME DESTINATION bin)
install(TARGETS satemulador LIBRARY DESTINATION ${vorantis_lib})
install(PROGRAMS packaging/check-config DESTINATION ${vorantis_lib})
install(FILES db/schema.sql DESTINATION ${vorantis_share}/db)
install(DIRECTORY db/upgrades DESTINATION ${vorantis_share}/db FILES_MATCHING PATTERN "*.sql")
install(PROGRAMS scripts/create-database scripts/upgrade-database
    DESTINATION ${vorantis_share}/scripts)
install(FILES scripts/common.sh DESTINATION ${vorantis_share}/scripts)
install(FILES README.md DESTINATION share/doc/vorantis)
install(FILES packaging/vorantisd.service DESTINATION /lib/systemd/system)
install(FILES packaging/Config.ini DESTINATION /etc/vorantis
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorantis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vorantis)
set(CPACK_PACKAGE_CONTACT "Vorantis <vorantis@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "shares a pool of SAT fiscal devices among point-of-sale stations")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorantis watches the Firebird coupon table of the point-of-sale programs and has a free SAT
device authorise each waiting sale and cancellation. The package holds the window (vorantis),
the service (vorantisd, started by systemd as the user vorantis), a reference point-of-sale
client (vorantis-pdv), a SAT device emulator, the database schema and the scripts that create
and upgrade a database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries' packages come from dpkg-shlibdeps; the scripts need isql-fb and adduser.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, firebird3.0-utils")
# The database may live on another machine.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS firebird3.0-server)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/debian/conffiles"
    "${PROJECT_SOURCE_DIR}/packaging/debian/postinst"
    "${PROJECT_SOURCE_DIR}/packaging/debian/prerm"
    "${PROJECT_SOURCE_DIR}/packaging/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
