# The functions a desktop start runs up to the module's entry are placed together in the
# executable. The start then maps the few hundred kilobytes of code it runs, not most of the
# binary: every function is in a section of its own, and the linker lays out those named in
# app/boot_functions.txt first (scripts/boot_order.sh writes that list from a real start).
# A name that no longer exists is passed over; a function missing from the list only lies
# elsewhere, so a stale list costs memory, never correctness.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-ffunction-sections)
  find_program(HM_LD_GOLD ld.gold)
endif()

# hm_place_boot_code(<executable> <list of mangled function names>)
function(hm_place_boot_code target list)
  if(NOT HM_LD_GOLD)
    return()
  endif()
  file(STRINGS ${list} functions REGEX "^[^#]")
  set(order "")
  foreach(f IN LISTS functions)
    set(names ${f})
    # A complete-object constructor or destructor is an alias of the base-object one, whose
    # section carries the base-object name.
    foreach(pair "C1E;C2E" "C1I;C2I" "D1E;D2E" "D0E;D2E")
      list(GET pair 0 from)
      list(GET pair 1 to)
      string(FIND "${f}" "${from}" at)
      if(at GREATER -1)
        string(REPLACE "${from}" "${to}" other "${f}")
        list(APPEND names ${other})
      endif()
    endforeach()
    foreach(n IN LISTS names)
      string(APPEND order ".text.${n}\n.text.startup.${n}\n.text.hot.${n}\n")
    endforeach()
  endforeach()
  set(file ${CMAKE_BINARY_DIR}/${target}.boot-order)
  file(CONFIGURE OUTPUT ${file} CONTENT "${order}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  target_link_options(${target} PRIVATE -fuse-ld=gold -Wl,--section-ordering-file=${file})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
endfunction()
