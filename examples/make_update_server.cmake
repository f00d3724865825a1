# Lays out the sample update-server tree with the tools themselves, so that the sample and the
# tools cannot drift apart: every release folder under releases/, in version order (its *.bundle
# and *.manifest folders zipped into resource bundles first), then the pack,
# all signed with the sample publisher key of keys/ (the key client builds trust by default). Its
# signed index holds for ten years, so a build folder kept for long still runs the demo verified.
#   cmake -DTOOL=<hollowmere-server> -DEXAMPLES=<this folder> -DMARK=<client build's Md5.txt> -DOUT=<tree> -P make_update_server.cmake
file(REMOVE_RECURSE ${OUT} ${OUT}.releases)
file(MAKE_DIRECTORY ${OUT})
# A folder named *.bundle or *.manifest in a release is a resource bundle: it is published as one
# zip file of that name holding the folder's files.
file(COPY ${EXAMPLES}/releases/ DESTINATION ${OUT}.releases)
file(GLOB_RECURSE bundle_files LIST_DIRECTORIES true ${OUT}.releases/*)
foreach(folder ${bundle_files})
  if(IS_DIRECTORY ${folder} AND folder MATCHES "\\.(bundle|manifest)$")
    file(GLOB_RECURSE entries RELATIVE ${folder} ${folder}/*)
    list(SORT entries)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${folder}.zip --format=zip --mtime=2026-01-01 ${entries}
                    WORKING_DIRECTORY ${folder} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${folder})
    file(RENAME ${folder}.zip ${folder})
  endif()
endforeach()
file(GLOB releases RELATIVE ${OUT}.releases ${OUT}.releases/v*)
list(SORT releases COMPARE NATURAL)
foreach(version ${releases})
  execute_process(COMMAND ${TOOL} publish ${OUT} --from ${OUT}.releases/${version} --version ${version}
                          --build-mark ${MARK} --key ${EXAMPLES}/keys/sample-publisher.key --expires-in 3650d
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND ${TOOL} pack ${OUT} --from ${EXAMPLES}/pack --key ${EXAMPLES}/keys/sample-publisher.key --expires-in 3650d OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${OUT}.releases)
