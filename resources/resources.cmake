# Included from the top-level CMakeLists so that the generated sources live in
# the scope of the library that compiles them.
# Compiled-in resources: the Victoreen table and the Japanese translation.
# The .qm is built by lrelease from the .ts files (one per subsystem, so that
# each keeps its own contexts), then both go through rcc.
file(GLOB _ts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/Korvelin_ja_JP*.ts)
set(_qm ${CMAKE_BINARY_DIR}/resources/Korvelin_ja_JP.qm)
add_custom_command(OUTPUT ${_qm}
  COMMAND Qt5::lrelease -silent ${_ts} -qm ${_qm}
  DEPENDS ${_ts}
  COMMENT "lrelease Korvelin_ja_JP*.ts")

set(_qrc ${CMAKE_BINARY_DIR}/resources/korvelin.qrc)
file(WRITE ${_qrc}.in
"<!DOCTYPE RCC><RCC version=\"1.0\">
<qresource prefix=\"/\">
  <file alias=\"Victoreen1.txt\">${CMAKE_SOURCE_DIR}/resources/Victoreen1.txt</file>
  <file alias=\"Korvelin_ja_JP.qm\">${_qm}</file>
</qresource>
</RCC>
")
configure_file(${_qrc}.in ${_qrc} COPYONLY)

set(_cpp ${CMAKE_BINARY_DIR}/resources/qrc_korvelin.cpp)
add_custom_command(OUTPUT ${_cpp}
  COMMAND Qt5::rcc --name korvelin --output ${_cpp} ${_qrc}
  DEPENDS ${_qrc} ${_qm} ${CMAKE_SOURCE_DIR}/resources/Victoreen1.txt
  COMMENT "rcc korvelin.qrc")
set_source_files_properties(${_cpp} PROPERTIES GENERATED TRUE SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
set(KORVELIN_RESOURCE_SOURCES ${_cpp})
