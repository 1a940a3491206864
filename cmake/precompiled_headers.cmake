# Precompiled headers. The third-party headers that nearly every file includes (the standard
# library, nlohmann/json, fmt; GoogleTest and GoogleMock in test programs; Qt in window code) are
# compiled once per kind of target and reused by every target of that kind (REUSE_FROM), and the
# ordered JSON document is compiled once, in tavu_json, instead of in every file
# (cmake/pch/json_extern.h).
#
# tavu_target_defaults() registers each project target; tavu_apply_precompiled_headers(), called at
# the end of the top-level list file, gives each one the headers of its kind, found from what it
# links: Qt (a Qt6:: target reachable through its public links), tests (GoogleTest), and whether it
# is a program (-fPIE) or a library (-fPIC). A precompiled header is only used with the flags it was
# made with, so each owner has the project's common options and only the definitions that every
# user of it has as well (fmt's, which every user gets; Qt's are left to the users).

option(TAVU_PCH "Use precompiled headers" ON)

set(TAVU_PCH_STD_HEADERS
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstring> <deque>
  <filesystem> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
  <string_view> <thread> <unordered_map> <utility> <variant> <vector>)
set(TAVU_PCH_CORE_HEADERS ${TAVU_PCH_STD_HEADERS} <fmt/format.h>
  "${PROJECT_SOURCE_DIR}/cmake/pch/json_extern.h")
set(TAVU_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)
set(TAVU_PCH_QT_HEADERS <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets>)

set_property(GLOBAL PROPERTY TAVU_PCH_USERS "")

# Called by tavu_target_defaults for every project target.
function(tavu_register_pch_user target)
  set_property(GLOBAL APPEND PROPERTY TAVU_PCH_USERS ${target})
endfunction()

# The ordered JSON document's one compiled copy, linked by every registered target.
function(tavu_add_json_library)
  add_library(tavu_json STATIC "${PROJECT_SOURCE_DIR}/cmake/pch/json_instantiation.cpp")
  target_link_libraries(tavu_json PRIVATE nlohmann_json::nlohmann_json)
endfunction()

# One kind's owner: kind is core, test, qt or qt_test; program ON for programs.
function(tavu_add_pch_owner name kind program)
  add_library(${name} OBJECT "${PROJECT_SOURCE_DIR}/cmake/pch/pch_owner.cpp")
  if(program)
    # As CMake compiles a program's files with position-independent code on.
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${name} PRIVATE -fPIE)
  endif()
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_compile_definitions(${name} PRIVATE
    $<TARGET_PROPERTY:fmt::fmt,INTERFACE_COMPILE_DEFINITIONS>)
  target_include_directories(${name} SYSTEM PRIVATE
    $<TARGET_PROPERTY:fmt::fmt,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:nlohmann_json::nlohmann_json,INTERFACE_INCLUDE_DIRECTORIES>)
  set(headers ${TAVU_PCH_CORE_HEADERS})
  if(kind MATCHES "test")
    list(APPEND headers ${TAVU_PCH_TEST_HEADERS})
    target_link_libraries(${name} PRIVATE GTest::gmock)
  endif()
  if(kind MATCHES "qt")
    list(APPEND headers ${TAVU_PCH_QT_HEADERS})
    # Qt's include folders and options (it asks for -fPIC, in programs too) without its
    # definitions: users add theirs (QT_WIDGETS_LIB, ...).
    foreach(module Core Gui Widgets)
      target_include_directories(${name} SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:Qt6::Core,INTERFACE_COMPILE_OPTIONS>)
    # The one definition of Qt's that its headers read and every Qt user has in an optimised build.
    target_compile_definitions(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# Whether `target` reaches a target whose name starts with `prefix` through links that carry
# compile usage requirements (its own links, then the public links of what it links).
function(tavu_links_to result target prefix)
  set(seen "")
  set(queue ${target})
  set(first TRUE)
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^${prefix}")
      set(found TRUE)
      break()
    endif()
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    if(first)
      get_target_property(links ${current} LINK_LIBRARIES)
      set(first FALSE)
    else()
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    endif()
    if(links)
      foreach(link IN LISTS links)
        if(NOT link MATCHES "^\\$<")  # $<LINK_ONLY:...> carries no compile requirements
          list(APPEND queue ${link})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

function(tavu_apply_precompiled_headers)
  get_property(users GLOBAL PROPERTY TAVU_PCH_USERS)
  tavu_add_json_library()
  foreach(target IN LISTS users)
    target_link_libraries(${target} PRIVATE tavu_json)
    # Hidden symbols change what the headers compile to: such a library parses its own.
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(NOT TAVU_PCH OR visibility)
      continue()
    endif()
    tavu_links_to(uses_qt ${target} "Qt6::")
    tavu_links_to(uses_gtest ${target} "GTest::")
    set(kind core)
    if(uses_qt AND uses_gtest)
      set(kind qt_test)
    elseif(uses_qt)
      set(kind qt)
    elseif(uses_gtest)
      set(kind test)
    endif()
    get_target_property(type ${target} TYPE)
    set(program OFF)
    set(owner tavu_pch_${kind})
    if(type STREQUAL "EXECUTABLE")
      set(program ON)
      string(APPEND owner _program)
    endif()
    if(NOT TARGET ${owner})
      tavu_add_pch_owner(${owner} ${kind} ${program})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${owner})
    target_compile_definitions(${target} PRIVATE
      $<TARGET_PROPERTY:fmt::fmt,INTERFACE_COMPILE_DEFINITIONS>)
    target_include_directories(${target} SYSTEM PRIVATE
      $<TARGET_PROPERTY:fmt::fmt,INTERFACE_INCLUDE_DIRECTORIES>
      $<TARGET_PROPERTY:nlohmann_json::nlohmann_json,INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()
