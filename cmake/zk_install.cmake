# The data folder, and what `cmake --install` puts in a prefix.
#
# An installed program in PREFIX/bin finds its data in PREFIX/share/zembrik
# (platform/folders.h, data_dir).  The build tree has a share/zembrik laid
# out the same way, made of links to what the build makes, so that the
# programs of the build find their data by the same rule and no path of the
# build is compiled into them.
set(ZK_DATA_DIR ${PROJECT_BINARY_DIR}/share/zembrik)
file(MAKE_DIRECTORY ${ZK_DATA_DIR}/resources)
set(help_dir ${PROJECT_BINARY_DIR}/app/zembrik-ej/doruvuro.hlp)
set(bitmap_dir ${PROJECT_BINARY_DIR}/resources/bitmaps)
file(CREATE_LINK ${ZK_ENGINE_DIR} ${ZK_DATA_DIR}/engine SYMBOLIC)
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/resources/dialogs.txt ${ZK_DATA_DIR}/resources/dialogs.txt
     SYMBOLIC)
file(CREATE_LINK ${bitmap_dir} ${ZK_DATA_DIR}/resources/bitmaps SYMBOLIC)
file(CREATE_LINK ${help_dir} ${ZK_DATA_DIR}/doruvuro.hlp SYMBOLIC)

set(programs zembrik-ej zembrik-client zembrik-translate zembrik-dict)
install(TARGETS ${programs} RUNTIME DESTINATION bin)
install(DIRECTORY ${ZK_ENGINE_DIR}/ DESTINATION share/zembrik/engine)
install(FILES ${PROJECT_SOURCE_DIR}/resources/dialogs.txt DESTINATION share/zembrik/resources)
install(DIRECTORY ${bitmap_dir} DESTINATION share/zembrik/resources)
install(DIRECTORY ${help_dir} DESTINATION share/zembrik)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/zembrik-ej.desktop
        DESTINATION share/applications)
foreach(p ${programs})
  install(FILES ${PROJECT_SOURCE_DIR}/resources/man/${p}.1 DESTINATION share/man/man1)
endforeach()
