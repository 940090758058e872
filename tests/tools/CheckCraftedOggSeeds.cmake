# Runs MakeCraftedOggSeeds (TOOL) on the oggenc seed in SEEDS into an emptied SCRATCH folder and
# fails unless it writes the same crafted-*.ogg names as SEEDS keeps, none of them empty: a seed
# the tool no longer makes, or one it makes that was never kept, shows here.
#   cmake -DTOOL=... -DSEEDS=fuzz/seeds/ogg -DSCRATCH=... -P CheckCraftedOggSeeds.cmake

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")

execute_process(COMMAND "${TOOL}" "${SEEDS}/mono-22050-q0.ogg" "${SCRATCH}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "MakeCraftedOggSeeds failed: ${result}")
endif()

file(GLOB written RELATIVE "${SCRATCH}" "${SCRATCH}/*")
file(GLOB kept RELATIVE "${SEEDS}" "${SEEDS}/crafted-*.ogg")
list(SORT written)
list(SORT kept)

if(NOT written STREQUAL kept)
    set(missing ${kept})
    set(extra ${written})
    list(REMOVE_ITEM missing ${written})
    list(REMOVE_ITEM extra ${kept})
    message(FATAL_ERROR "MakeCraftedOggSeeds wrote other seeds than ${SEEDS} keeps; "
                        "not written: ${missing}; not kept: ${extra}")
endif()

foreach(name IN LISTS written)
    file(SIZE "${SCRATCH}/${name}" size)
    if(size EQUAL 0)
        message(FATAL_ERROR "MakeCraftedOggSeeds wrote ${name} empty")
    endif()
endforeach()

list(LENGTH written count)
message(STATUS "MakeCraftedOggSeeds wrote the ${count} seeds ${SEEDS} keeps")
