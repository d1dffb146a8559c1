# dz_catalogue_table(<target> <function> <folder>): converts every *.yaml catalogue file directly in
# <folder> at build time into a generated source that defines dz::core::i18n::<function>() and adds
# it to <target>. A file that does not parse fails the build; an empty folder gives an empty set.
function(dz_catalogue_table target function folder)
  file(GLOB files CONFIGURE_DEPENDS ${folder}/*.yaml)
  set(out ${PROJECT_BINARY_DIR}/generated/catalogue_${function}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND dz_catalogue_table ${out} ${function} ${files}
    DEPENDS dz_catalogue_table ${files}
    COMMENT "Embedding the catalogue files of ${folder}"
    VERBATIM)
  # The rule lives in this directory; the target may live in another, so it waits for this one.
  add_custom_target(${target}_${function} DEPENDS ${out})
  add_dependencies(${target} ${target}_${function})
  target_sources(${target} PRIVATE ${out})
endfunction()
