# delay_load(<dll base name> <function>...) makes the target <name>_delayed: linking it loads
# the system DLL only when one of the functions is first called, so that a DLL needed only on
# a user's action costs nothing at start-up.
function(delay_load name)
    add_library(${name}_delayed INTERFACE)
    set(dir ${CMAKE_BINARY_DIR}/delayload)
    list(JOIN ARGN "\n" exports)
    file(WRITE ${dir}/${name}.def "LIBRARY ${name}.dll\nEXPORTS\n${exports}\n")
    add_custom_command(OUTPUT ${dir}/lib${name}_delayed.a
                       COMMAND ${CMAKE_DLLTOOL} --input-def ${dir}/${name}.def
                               --output-delaylib ${dir}/lib${name}_delayed.a
                       DEPENDS ${dir}/${name}.def VERBATIM)
    add_custom_target(${name}_delaylib DEPENDS ${dir}/lib${name}_delayed.a)
    add_dependencies(${name}_delayed ${name}_delaylib)
    target_link_libraries(${name}_delayed INTERFACE ${dir}/lib${name}_delayed.a)
endfunction()
