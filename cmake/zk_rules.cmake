# zk_compile_rule_modules(out_var outdir [GRAMMAR] SOURCES src...): one
# generated C++ file per rule-module source, compiled by zembrik-rulec.
# GRAMMAR checks the module names against the engine's module names.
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
    add_custom_command(OUTPUT ${out}
      COMMAND zembrik-rulec ${flags} -o ${out} ${src}
      DEPENDS zembrik-rulec ${src}
      COMMENT "Compiling rule module ${stem}" VERBATIM)
    list(APPEND outs ${out})
  endforeach()
  set(${out_var} ${outs} PARENT_SCOPE)
endfunction()
