# Run by CPack on the package's staged files, before they are packed (CPACK_PRE_BUILD_SCRIPTS): what
# only the Debian package holds, never an install into a prefix such as ~/.local. The program is
# stripped as Debian's own packaging strips it (dh_strip): its symbols and the .comment and .note
# sections, which name only the compilers. The Debian changelog and the lintian override go in, and
# every folder gets Debian's permissions, whatever the umask of whoever builds the package.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
execute_process(COMMAND "${CPACK_CITYGRID_STRIP}" --remove-section=.comment --remove-section=.note
                        "${root}/bin/citygrid"
                COMMAND_ERROR_IS_FATAL ANY)
# Copied, not installed: file(INSTALL) would put DESTDIR, which CPack sets, in front of the staging
# folder once more.
file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
file(COPY_FILE "${CPACK_CITYGRID_CHANGELOG}" "${root}/share/doc/citygrid/changelog.Debian.gz")
file(COPY_FILE "${CPACK_CITYGRID_LINTIAN_OVERRIDES}" "${root}/share/lintian/overrides/citygrid")
file(CHMOD "${root}/share/doc/citygrid/changelog.Debian.gz" "${root}/share/lintian/overrides/citygrid"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
foreach(entry "${root}" ${entries})
  if(IS_DIRECTORY "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                      WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
