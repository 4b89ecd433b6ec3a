# "Verify with Checkwell" on SFV files and "Search with Checkwell" on folders, in
# the places the file managers read them from: Dolphin's service menus, Nemo's
# actions and a nautilus-python extension. Thunar keeps its actions per user, so
# its two are installed as a file to copy from.
set(actions ${CMAKE_SOURCE_DIR}/resources/filemanagers)
install(FILES ${actions}/checkwell-verify.desktop ${actions}/checkwell-search.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus)
install(FILES ${actions}/checkwell-verify.nemo_action ${actions}/checkwell-search.nemo_action
        DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
install(FILES ${actions}/checkwell-nautilus.py
        DESTINATION ${CMAKE_INSTALL_DATADIR}/nautilus-python/extensions RENAME checkwell.py)
install(FILES ${actions}/thunar-uca.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/checkwell)
