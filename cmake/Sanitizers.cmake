# Sanitizer builds: -DTOLVANE_SANITIZE=address,undefined (or thread) compiles and links every
# target of this build with the same sanitizers: the shared code, the VST3 module, the tests and
# the host test (which loads the module into its own process, so both must agree). scripts/sanitize
# builds and runs them; a plain build leaves the option empty and is unchanged.
set(TOLVANE_SANITIZE "" CACHE STRING
    "Sanitizers for every target, as for -fsanitize= (address,undefined or thread); empty for none")

if(TOLVANE_SANITIZE)
    string(REPLACE "," ";" tolvane_sanitizers "${TOLVANE_SANITIZE}")
    foreach(s IN LISTS tolvane_sanitizers)
        if(NOT s MATCHES "^(address|undefined|thread)$")
            message(FATAL_ERROR "TOLVANE_SANITIZE: unknown sanitizer '${s}'")
        endif()
    endforeach()
    if("thread" IN_LIST tolvane_sanitizers AND "address" IN_LIST tolvane_sanitizers)
        message(FATAL_ERROR "TOLVANE_SANITIZE: thread cannot be combined with address")
    endif()

    # Frame pointers and line tables make the reports' stacks complete and name file:line.
    add_compile_options(-fsanitize=${TOLVANE_SANITIZE} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${TOLVANE_SANITIZE})
    message(STATUS "Sanitizers: ${TOLVANE_SANITIZE}")
endif()
