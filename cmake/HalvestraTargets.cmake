# Helpers for the layered targets. Every folder's sources are picked up by globbing, so a new
# file needs no edit to any CMakeLists.txt. Paths are relative to the repository root, which the
# fuzz project (a project of its own under fuzz/) shares.
get_filename_component(HALVESTRA_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# Sets `out` to the .cpp, .h and .qrc files under the given folders (relative to the source root),
# leaving out the folders listed after EXCLUDE.
function(halvestra_glob out)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  set(files)
  foreach(dir IN LISTS ARG_UNPARSED_ARGUMENTS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${HALVESTRA_ROOT}/${dir}/*.cpp ${HALVESTRA_ROOT}/${dir}/*.h ${HALVESTRA_ROOT}/${dir}/*.qrc)
    list(APPEND files ${found})
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "^${HALVESTRA_ROOT}/${dir}/")
  endforeach()
  if(NOT files)
    # A target whose folder has no code yet still builds.
    set(placeholder ${CMAKE_BINARY_DIR}/empty_unit.cpp)
    file(CONFIGURE OUTPUT ${placeholder} CONTENT "// no sources yet\n")
    set(files ${placeholder})
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Automoc (CMake 3.25, Ninja) does not rescan when a re-glob adds a file; dropping its stamp when
# the target's file list changed makes it run again.
function(halvestra_autogen_follows target)
  get_target_property(files ${target} SOURCES)
  list(JOIN files "\n" content)
  set(list_file ${CMAKE_BINARY_DIR}/autogen_lists/${target}.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${content}\n")
    file(WRITE ${list_file} "${content}\n")
    get_target_property(binary_dir ${target} BINARY_DIR)
    file(REMOVE ${binary_dir}/${target}_autogen/timestamp)
  endif()
endfunction()

# Mirrors src/<dir> into an include root by symbolic links, leaving out the excluded subfolders,
# so "#include "<dir>/x.h"" resolves only for targets that use this root.
function(halvestra_expose root dir excludes)
  set(source ${HALVESTRA_ROOT}/src/${dir})
  set(split FALSE)
  foreach(ex IN LISTS excludes)
    if(ex MATCHES "^${dir}/")
      set(split TRUE)
    endif()
  endforeach()
  if(NOT split)
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${dir})
      file(CREATE_LINK ${source} ${root}/${dir} SYMBOLIC)
    endif()
    return()
  endif()
  file(MAKE_DIRECTORY ${root}/${dir})
  file(GLOB children RELATIVE ${source} ${source}/*)
  foreach(child IN LISTS children)
    if(NOT "${dir}/${child}" IN_LIST excludes)
      halvestra_expose(${root} ${dir}/${child} "${excludes}")
    endif()
  endforeach()
endfunction()

# One layer: a static library of the folders under src/ given after DIRS (minus EXCLUDE), with an
# include root of its own that shows only those folders; PCH names its precompiled headers. A layer sees the layers it links and
# nothing above them, so an upward include fails to compile.
function(halvestra_layer target)
  cmake_parse_arguments(ARG "" "PCH" "DIRS;EXCLUDE;PUBLIC;PRIVATE;RESOURCES" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
  set(dirs)
  set(excludes)
  foreach(dir IN LISTS ARG_DIRS)
    list(APPEND dirs src/${dir})
    halvestra_expose(${root} ${dir} "${ARG_EXCLUDE}")
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE)
    list(APPEND excludes src/${dir})
  endforeach()
  halvestra_glob(sources ${dirs} EXCLUDE ${excludes})
  add_library(${target} STATIC ${sources} ${ARG_RESOURCES})
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  if(ARG_PCH)
    halvestra_use_precompiled_headers(${target} ${ARG_PCH})
  endif()
  halvestra_autogen_follows(${target})
endfunction()

# One domain feature: src/features/<name> as a layer of its own (halvestra_feature_<name>) over
# the platform, the texts and the channels, seeing only the features named after USES; a feature
# that includes one it does not name fails to compile, as an upward include does.
function(halvestra_feature name)
  cmake_parse_arguments(ARG "" "" "USES;PRIVATE" ${ARGN})
  list(TRANSFORM ARG_USES PREPEND halvestra_feature_)
  halvestra_layer(halvestra_feature_${name} DIRS features/${name} PCH core
    PUBLIC halvestra_platform halvestra_l10n channels ${ARG_USES} PRIVATE ${ARG_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY HALVESTRA_FEATURES halvestra_feature_${name})
endfunction()

# Parsing Qt's headers is most of what a small translation unit costs, so they are compiled once:
# one precompiled header for code without widgets and one for widget code, each made by a target
# of its own and reused by every target of its kind (they share the compiler flags).
function(halvestra_precompiled_headers)
  set(unit ${CMAKE_BINARY_DIR}/precompiled_headers.cpp)
  file(CONFIGURE OUTPUT ${unit} CONTENT "// only the precompiled headers\n")
  set(core_headers <QObject> <QString> <QStringList> <QList> <QVariant> <QPointer> <QCoroTask>
    <functional> <memory> <optional> <string> <vector>)
  add_library(halvestra_pch_core OBJECT ${unit})
  target_link_libraries(halvestra_pch_core PRIVATE Qt6::Core QCoro6::Core)
  target_precompile_headers(halvestra_pch_core PRIVATE ${core_headers})
  add_library(halvestra_pch_widgets OBJECT ${unit})
  target_link_libraries(halvestra_pch_widgets PRIVATE Qt6::Widgets QCoro6::Core)
  target_precompile_headers(halvestra_pch_widgets PRIVATE ${core_headers} <QWidget> <QPainter>
    <QVBoxLayout> <QHBoxLayout>)
endfunction()

# Lets a target compile against the precompiled headers of its kind (core or widgets).
function(halvestra_use_precompiled_headers target kind)
  if(HALVESTRA_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM halvestra_pch_${kind})
  endif()
endfunction()
