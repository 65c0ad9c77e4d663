# zk_compile_rule_modules(out_var outdir [GRAMMAR] SOURCES src...): one
# generated C++ file per rule module, compiled by zembrik-rulec; a source is a
# NAME.zr file or a folder NAME of *.zr files.  GRAMMAR checks the module
# names against the engine's module names.
function(zk_compile_rule_modules out_var outdir)
  cmake_parse_arguments(A "GRAMMAR" "" "SOURCES" ${ARGN})
  file(MAKE_DIRECTORY ${outdir})
  set(flags)
  if(A_GRAMMAR)
    set(flags --grammar)
  endif()
  set(outs)
  foreach(src ${A_SOURCES})
    get_filename_component(stem ${src} NAME_WE)
    set(out ${outdir}/rule_${stem}.cpp)
    set(deps ${src})
    if(IS_DIRECTORY ${src})
      file(GLOB deps CONFIGURE_DEPENDS ${src}/*.zr)
    endif()
    add_custom_command(OUTPUT ${out}
      COMMAND zembrik-rulec ${flags} -o ${out} ${src}
      DEPENDS zembrik-rulec ${deps}
      COMMENT "Compiling rule module ${stem}" VERBATIM)
    list(APPEND outs ${out})
  endforeach()
  set(${out_var} ${outs} PARENT_SCOPE)
endfunction()
