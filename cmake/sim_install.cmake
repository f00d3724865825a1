# The simulated phone installs, laid out from the packaged content of the app package:
#   sim/android/base.apk     a package file with the content under "assets/" (read through jar:file://)
#   sim/ios/Data/Raw/        the packaged content folder of an iOS install
# Both carry the script module as "Hollowmere_HotFix.bytes".
file(GLOB_RECURSE HM_PACKAGED_CONTENT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/StreamingAssets/*)
set(HM_SIM_DIR ${CMAKE_BINARY_DIR}/sim)
add_custom_command(
  OUTPUT ${HM_SIM_DIR}/android/base.apk ${HM_SIM_DIR}/ios/stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${HM_SIM_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${HM_SIM_DIR}/android/stage/assets ${HM_SIM_DIR}/ios/Data/Raw
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/StreamingAssets ${HM_SIM_DIR}/android/stage/assets
  COMMAND ${CMAKE_COMMAND} -E copy ${HM_MANAGED_DIR}/Hollowmere_HotFix.dll ${HM_SIM_DIR}/android/stage/assets/Hollowmere_HotFix.bytes
  COMMAND ${CMAKE_COMMAND} -E chdir ${HM_SIM_DIR}/android/stage ${CMAKE_COMMAND} -E tar cf ../base.apk --format=zip assets
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${HM_SIM_DIR}/android/stage
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/StreamingAssets ${HM_SIM_DIR}/ios/Data/Raw
  COMMAND ${CMAKE_COMMAND} -E copy ${HM_MANAGED_DIR}/Hollowmere_HotFix.dll ${HM_SIM_DIR}/ios/Data/Raw/Hollowmere_HotFix.bytes
  COMMAND ${CMAKE_COMMAND} -E touch ${HM_SIM_DIR}/ios/stamp
  DEPENDS ${HM_PACKAGED_CONTENT} ${HM_MANAGED_DIR}/Hollowmere_HotFix.dll
  COMMENT "Laying out the simulated phone installs")
add_custom_target(sim_install ALL DEPENDS ${HM_SIM_DIR}/android/base.apk ${HM_SIM_DIR}/ios/stamp)
add_dependencies(sim_install managed)
