/*
 * Supplies audio test data that lives in memory, so no audio files have to be opened from disk.
 * The MP3 streams are kept as base64 text and turned into bytes on request; a table pairs such
 * texts with the frame count, channel count, rate and sample hash that decoding them is expected
 * to give. A test decodes a row, reads it with the reader under test and compares the result,
 * using the same hash function that the table's last column is defined by. The remaining functions
 * build byte blocks: streams joined end to end, and PCM WAV files whose sample bytes look like
 * MPEG headers. The table is built once and shared; the other functions return a new block on each
 * call.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <vector>

/** Small MP3 files made with lame and ffmpeg from short synthetic kicks (sox synth: a sine
    falling from 170 to 45 Hz, and one from 150 to 40 Hz in a second channel, faded out over
    their last 70 percent), and PCM WAV files named .mp3, built byte by byte. */
namespace Mp3Files
{
    // Expects a null-terminated text of well-formed base64. The long texts are written as many
    // adjacent string literals, which the compiler joins without line breaks, so the decoder sees
    // one unbroken run of characters. When a text is edited, no literal may lose or gain a
    // character, since base64 is read in groups of four and every byte after the slip would come
    // out shifted.
    inline juce::MemoryBlock fromBase64 (const char* text)
    {
        // A stream is used because convertFromBase64 writes its output to one; it grows as needed,
        // so the decoded size needn't be worked out beforehand.
        juce::MemoryOutputStream out;
        // The bool that the conversion returns isn't passed on. A damaged text therefore reaches
        // the caller as a block that is short or differs, and shows up there as a wrong frame
        // count or hash, not as an error from here.
        juce::Base64::convertFromBase64 (out, text);
        // Returns a copy cut to the bytes actually written. The stream may have reserved more room
        // than that, and its own storage ends with this function, so neither its buffer nor a
        // pointer into it may be handed out.
        return out.getMemoryBlock();
    }

    /** A 64-bit FNV-1a hash of the samples' bit patterns, one channel after the other. */
    inline std::uint64_t sampleHash (const juce::AudioBuffer<float>& audio)
    {
        // The standard 64-bit FNV offset basis. A buffer with no channels or no samples skips the
        // loops and returns this value unchanged, so an empty read still gives a definite hash
        // that differs from that of a real kick.
        std::uint64_t hash = 14695981039346656037ull;

        // The order is part of the result: all of channel 0 goes in before channel 1, so swapped
        // channels give another hash. The shape of the buffer isn't hashed. Two mono samples a, b
        // and one stereo frame with a on the left and b on the right feed the same eight bytes and
        // hash alike, which is why the frame and channel counts have to be compared separately.
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            // Runs over the whole length of the buffer, not just the part that was filled. To
            // match a table entry, the buffer must be exactly as long as the audio read; spare
            // zero samples at the end would change the hash.
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                // Kept in a named variable because memcpy below needs an address to copy from.
                const auto sample = audio.getSample (ch, i);
                // Must be as wide as a float, four bytes, since its size sets how much is copied
                // and the loop below takes exactly 32 bits out of it.
                std::uint32_t bits = 0;
                // Copies the representation instead of converting the value: 1.0f becomes
                // 0x3f800000, not 1. memcpy is the well-defined way to do this, where reading the
                // float through an integer pointer would break the aliasing rules. The comparison
                // is thus bit-exact, with no tolerance, and 0.0f and -0.0f count as different
                // although they compare equal.
                std::memcpy (&bits, &sample, sizeof (bits));

                // Feeds the four bytes lowest first. Taking them out by shifting, not by walking
                // through memory, gives the same sequence on little-endian and big-endian
                // machines. For 1.0f, 0x3f800000, the bytes are 00, 00, 80, 3f. The shift stops at
                // 24, as shifting a 32-bit value by 32 would be undefined.
                for (int shift = 0; shift < 32; shift += 8)
                {
                    // The mask keeps one byte, so the exclusive or touches just the low eight bits
                    // of the hash. It has to come before the multiplication: that order makes this
                    // FNV-1a, and the reverse order would be FNV-1 and would match none of the
                    // stored hashes.
                    hash ^= (bits >> shift) & 0xff;
                    // Multiplying by the 64-bit FNV prime spreads the byte into the upper bits.
                    // The product wraps modulo 2^64, which is well defined for an unsigned type
                    // and intended here. A zero byte leaves the hash alone in the line above but
                    // is still counted by this step, so longer silence hashes differently from
                    // shorter silence.
                    hash *= 1099511628211ull;
                }
            }
        }

        return hash;
    }

    /** An intact file and what the reader has always made of it. */
    struct Intact
    {
        // A label for the row and a file name at once. It ends in .mp3 in the RIFF rows too, so
        // the extension says nothing about the container and a reader has to look at the bytes.
        const char* name;
        // Points at a string literal, which lives as long as the program. Nothing owns or frees
        // it, and copying a row copies just the pointer. Pass it to fromBase64 to get the file's
        // bytes.
        const char* base64;
        // Samples per channel, not MPEG frames. Where the Info or Xing data lets the reader trim,
        // it is the length of the source: 0.15 s at 44.1 kHz is 6615, and at 22.05 kHz 3307.5,
        // held as 3307. Where nothing is trimmed it is a whole number of MPEG frames: 8064 is 7 *
        // 1152 for MPEG-1, and 4608 is 8 * 576 for the lower rates.
        int frames;
        // 1 or 2 in this table. It needs its own check, since the hash doesn't tell one channel
        // layout from another.
        int channels;
        // In Hz. The rates in the table are whole numbers, which a double holds exactly, so
        // comparing with == is sound.
        double rate;
        // Bit-exact, so a single sample that differs in its last bit fails the row. Each hashing
        // step can be undone, which means that two inputs of equal length that differ in one byte
        // can't end on the same hash. A decoder that rounds in another way needs new values here
        // even if it sounds the same.
        std::uint64_t hash; ///< sampleHash of every sample read
    };

    /** Mono and stereo, CBR, VBR and ABR, at 8, 22.05, 44.1 and 48 kHz, with and without a
        Xing or LAME Info frame, ID3v1 and ID3v2 tags, and MP3 in RIFF WAV files; 0.15 s each. */
    inline const std::vector<Intact>& intact()
    {
        // Built on the first call and kept until the program ends; C++ makes that first
        // construction thread-safe, and as the function is inline, all source files that include
        // this header share one table. New rows may be added at the end or in the middle, but the
        // first one must stay the mono 44.1 kHz kick, because monoKick44100 takes whatever stands
        // at the front.
        static const std::vector<Intact> files {
            { "mono-44100-cbr64-info.mp3", // lame -m m -b 64: MPEG-1 layer III with a LAME Info frame
              "//tQxAAAAAAAAAAAAAAAAAAAAAAASW5mbwAAAA8AAAAHAAAGhgAkJCQkJCQkJCQkJCQkJElJSUlJSUlJSUlJSUlJbW1tbW1tbW1t"
              "bW1tbW2SkpKSkpKSkpKSkpKSkpK2tra2tra2tra2tra2ttvb29vb29vb29vb29vb//////////////////8AAAA5TEFNRTMuMTAw"
              "AaUAAAAALlIAABRAJANpQgAAQAAABob4Ki8iAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAP/7UMQAAAowQzhVpIABcRWo"
              "ZzrQAAeqw4bUSVGkkHk6H67HqsHCWGYEA4AXHUHWHTHUHWOzty4fFAoFAICgUEiBic0aNG2D7xACAIYnB/gg6c6fOcv5zl/d0+7l"
              "wfesPggGJQBg/pAAAAWQggwgAANMbuNnBXNb/xMrBNOnh6NCwOMHgxEIAFooyJB5Fy4yEqpnb6HJC82aCsifCZO69AS4kR6jh/yS"
              "HsOIxLv/j1Mi8XkS7/+XTIvF5Eul3+oGhKEgaQGgAwKMQsMMOZSDDtj/+1LEBoMKSEMmXfSACUuLpAX9pHEMQICUzAsQNwIBSh0A"
              "AMAIALxoBJAIAQNAC8SeF9Hdhh3fCxIIkBNAXkfty+L5EBysGDiiApdyTXvEb+STJFLvc1739/6BAwyoWnNoxRXTJPgfswUEESPM"
              "VzkzhDUw0oTJLMIZgYCUUgdt5Y3rPaR15qEg6qORPiE6wy2RKNvmslr6in3yVoSw4HoXtZrurXZ5q/7s4p+v/qoBYAMMUDZDfPh2"
              "IwioJvBICYdNIuWGWmOARGKLu0vdThZUMv/7UsQRg0msVSJP5YMJTAwkBf2YcRAOwnuDo0crjNafNn6V5f1omNedYs7h7V25WM2E"
              "ATAk3u8932+zGm/7mwEwcU6MNJLQzzATgpQwHIE1NtljG1szs6MFExQGlRERM2WtBjqNRbWHZRFITDoKLHjgoSemkSOMQROKjJNL"
              "vZLe9FqKO13rr5RchZupOXmQRVCC9QFgAw/sJjOR/FUhoi2JgWU5NqNiAQE3mGBLMwcHrKUJXawvrgRx7wiRi4iGJiuzxMoydXYY"
              "16s5KUPEQI+k//tSxB8DCcxTIE/tI0k7iyOF/iQxbcQS0RMPUvTrZTu3s3MUvQCBg4SWScaKJzHn5eYnHAk5BQHGIQqkkNBhKMWB"
              "DVk+2zskc113uDYNCgIiseIB1cyuaScm9JyTk5pQTnDgVwI8fDPDDPDetb1tdZVZ3vZVMwCAETfBxXAwlQE7METAODfIU4kuMYGT"
              "AwIFGCa7DU3mGMUfKFsvdPAPEY+aMCQgkUKOZbNr4ou+UGIauHg2D5QMMGF2zZRjXW3emo0IjSWNjhInjBZAl8wZsGH/+1LELgPJ"
              "iFkaD+0jQUcK4oH9sGAOSpTS3o1hnMHAAoGqbmBBLS2aL4aUEQflMfhk8pH0xbPiUh+mTNXhZdf12LvePA0wSqIAAOvALBeKDmPR"
              "MXxb9G2pAANcjXSjMLgfoBCURgSADMB1I1gXMDERZIEh4QBKgiplNo2w0KUgJE1MJSo5MYjo+5cuuSSzAZHzRk8yY80uuuXatdxd"
              "bWmxQUlOBd/evj9e62hRWozWJmrMfGDbzy72NMHM29Y0zc0IwMEswdSAnhg+GLMbtUmVJv/7UsQ9Awp4bxRP7YMJI4Xiif5oADb0"
              "EQcBwBgQBlygnIC7SDTj3//f+1FX/ke5v+33dcd/p59KAGqTRjeoNfkeAxTAsTCPBEO4pN2eM0PCAy4W9CwrUCoLF1FSqjcE1G4C"
              "cMgMyNAsCnizbf3wL+uzt93/4i9+vQv//+SAAETSOe4zB8w1OFNoQDslzgAAy+PPCY+qI7DAorE6Q7MHHmaf02ZSwN0vmtQwsA4o"
              "WFzn8UbizOp//xVv/6uLdYp/+Ki1TEFNRTMuMTAwVVVVVVVV//tSxEyDCIg1EE9pIoEViZxNvTBQVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVU=",
              6615, 1, 44100.0, 0xf749944e4b40a75eull },
            { "stereo-44100-cbr128-no-info.mp3", // lame -b 128 -t: joint stereo without an Info frame, so that nothing trims the delay and padding
              "//uQZAAAAokN0B1owAA3oZkTrIgAEK0HMjnpAAE5CaYLPJAAAUbckNSdEhRlGBxJx0pxxnBqCwGIJgJhsTZ2w9nbX3fh+XkCAIAA"
              "ggQQgHwfB8H5QEDmJwf4IOnOn3dPu6fcclATB/B8EDkoAw/kwQdgN/d0gKRgAH3mcZo6Mb1x8eH5weEhtHBAjN6d22ds7ct/43Lw"
              "AAAAAAAAAEAfB8Hw/UCDsuf4g3dPT6QAIDZpmcNa4aUxjepzFWE7N46Qgy4QpDCwDlMB8EgwEwPG7hwdrXzA/AuMCsDBrENyujAE"
              "0DqTVPA40L5A3EovGtBAGwIRyGWQwC90GTW4s4SkILDki5W6vitSHDnDLEyRX/8c0pEWIsYl0iv/+ZF4vGJdLqReL3//6JdLqReC"
              "oKiL/54NAhSAAAGZkZwYpgGBqvgwmRECiaQUkZkYgSmAgBKxorA1QGmDQBMrGy5rUizgeqQik0OGLFKyI3tzqCK4xUFSgfUDQlFj"
              "CM6O3QHhIGp1igK8AwIsOmMKsWMDDPgKgMCAzAlwL4MBGkljAAgCceAO//uSRBAMwq0QShd9IAJVghlT7xgASkxPJE/tgwlGCWSJ"
              "/rApQSABDQAXEnhfR+YxDviJARME1H5H7cvi7ICPqJOFSHPaZZ70TVxh2uPe2z3up/92ufx/e9/YCTkABhOg6Hrvxqa5SCpknCQm"
              "FkBeKgfGCmA0DgGjAEATCAHmoKleGUw5hJ5ceSAqJupG5LmGWUJQ9MtYSpCfZnNdleT5I5rsz0PJXpuzOZ5K91r+/gC2AYTQIqmo"
              "WmrpjjQMCYHiBmHLHptZIpaYGML5QcVvQeZhF4HUD6KaDvAalOqisZzC5E+1A/97QLyXaZ0LpQlpWubtdjur2Z/2tZW9n9Xc3+6A"
              "G8AwuwBdNc4PLjFCYTFMojBwWQsJAqBKJKea+k5XaYO3sBGp0JukVXCfLTj+UNJbP0mJ6Dg4ZTg23ZSDD9g4zYJ4k2+iTF37ie2d"
              "+qe2fbf9AawDCsAvY22oZ4MHiCHwqAgHDCNdhzoGCIhFlu0ydTy+oyEBOE+IsNLWjNafQvsvX60TG2qwlh7p3UtZ8gEax5dulvfP"
              "5q2/+59i/+xVV//7kkQnjKKIE8kT+WDCVGJZEntsFkqYTyRvaYLJRAeknf7gCffbAWwDG87AOH7/8y0itDCjBZMwmgSWmWCwUEzD"
              "AxIFZbJAWAsXCgGw6D2QUOMtKm1rraVm8cb8MNAVENrkUIWBtIKJF6/o23Xt9HbrtW076LKELL/9AACcABir2YHwrniYGg+xgpBz"
              "nN3GNgmnTAUOhwlRMKeYDRSHwbD6YsKDU9WtvqlzLb7zUFOraCiGucnXyj6Ldr+u9FOFG65Q+tQiKQSpzF36Veo7aiHAAYRyXcGz"
              "ugW5xyTRlgUJkODxg0D5/4GUQaYSzhRBvXZet068sjdPycnJ2ZobuVu20AEyC6aiwBtei6jp/r0pXb//lC76H0bXK3wcP7XpTlUB"
              "fAMN7CFTgCRKgaHniYExP7aA6UFWzDBW5hAdfS4Wcs/67ExC4TNyePCLJuGSMRLLhDVzdGQ0jBE9QfcAXkqz0zy7n29eSPhplqV7"
              "X3U1f9gDQBhnBPEb42KBHASCZ7Bxj8elnwUBTBACQCMDVgVIBQnBWCZTNSeV1p4YJI153j7/+5JEQI7ShRRIk/ow4lACKQJ/jAhJ"
              "4FEgT/EhSSuJY4n+MCm9vnGJQBOXQWALF9F8KO3r8h9Hb8tRav6+W79f2/+/RwBgqhzqbZaHgHOXGYXEgsoBwCGEwSvYeAi40aHy"
              "ZO+bqBECx4nHkA6jNKGVzK70nJvSysT2BHh0V0Vx8M8MM8N61vW06RGsqjaZf7P/z+gsZiU8EG3Zjvh+52m444aKL5h0jGShSQhJ"
              "AxTMuq373NCc8ljSOMCksoCxMmyrz14Wa/Z7oRwKwC5DcTYvjW6MVKLLt17U56n13XUBYAMqIACzbOxMIwggERMDvALD1cT6pDJE"
              "yyQOQK7ZSsprDUIOkbX4D5BsrkaSAQCUYYpG0z+Ve1CBhdCufQ4AMLtbeQ7r+/p5Ds70/yA3gBgqD8cYXCGRDFJMwFYAF0wYFAAH"
              "0rBwApdNgXs5UNP0/0ajQBBQkFIokTSJ1JHUkFBIKCgoKFBQUFBIKCgoKFJgoKKgoKCiijUpz679CA0IjSWNjhInjBZAl8wZsGEO"
              "SpTS3o1hnMHAAoGqbmBBLS2aL4aU//uSRGIMwm0UxxP6MOJPYhkCf4YMSphXFC/tgwF/kGMJ/Zh4EQflMfhk8pH0xbPiUh+mTNXh"
              "Zdf12LvePA0wSqIAAOvALBdooOETyTjF8W/RtBqADXe0IESgVDDaQO4wZoDRPHkDUEMx8ADjAHFZMBwWrQnUyF+GXOjDjuwFL4di"
              "VPLZUTChKBI2EjYROtGrmrSNhI2KlpOtR1onXRoJAoDIRCoCNBUCkQlFWDEHv///UlgOFKLs6BhUTELDyMFgAo7LA2CdL8DCRIcH"
              "AVSMaAkdgVHFWHxQODKNKcwqlTjT12Wfejx6NtnbPeNruN23cKxT178XXw7X/+v/gwHEMxRRkWAbcYTKBymA9APRzY6RSBgYiZID"
              "DwUIwtxFnMGp3Fe19HqD7QaaQjpIULTRIuy5RaUpVjIQPA0gYeFiBgRD2BojFhs227///Z///////vEQ190tzLSGhPyYMqgFEQsm"
              "BxotUwhyBEGYDgWJRRPli5I8qOoL355rIwoEw2FEiEFTbBcAtegk5ca26333Uf6uHdP6u3/XUEhsvFL6ZecJ6v/7kmR4DNJTFsUL"
              "2mCyVSKYoX9pGgjkPxAvaYDBIg2iCf6YMHPrPGlB4mOZCGOA5mGYOGEwJtIcxYymMFt64sE7lnDAESio3SnUia8faecns26XMZtF"
              "Uk5SQo9Kk6b////0ddUCDY6jzXoggxsjHQIzrODkQ5IFGl4l3P6xJcsBTIDAKHjh0aLoFziNBCajbpwe7DQMmgZOgsLCzRXI8k/T"
              "2fR0+u3/JdOr6f//b9VAASoAA2N6uDgzJKMg4PEw9wdjmEs2M2M4HzGwYODUkWHN1dJpLcnpgyCQdGCMoXIEaAjIyQ2gbYe6bzLT"
              "jRKiZaRKrRWVStKkyIGBgCx63qu3/9EAUmpIZ6Fh5ZQv2JQiylMo0T9UjOMTizDw9lRQWxYV4p/rZiotiwuGf1+r//4qLN2//+sU"
              "FosLMOOzwDcHN5neaHPHgrgNUyJyLGkUmRr0b+KSuIROGAgcbG56IiQI+LZzhIGZcOzlFiR/6hXWKNxZTEFNRTMuMTAwVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVX/+5JknwiSXRLCi7lIwFLjiIZ7aRpHCCTw7DzC0OALXUG9GDBVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV",
              8064, 2, 44100.0, 0x9f3b99c5083607d9ull },
            { "mono-22050-vbr-xing.mp3", // lame -m m -V 6: MPEG-2 with a Xing frame
              "//OAxAAAAAAAAAAAAFhpbmcAAAAPAAAACAAABeYAR0dHR0dHR0dHR0dHhYWFhYWFhYWFhYWFnp6enp6enp6enp6enri4uLi4uLi4"
              "uLi4uNHR0dHR0dHR0dHR0dHm5ubm5ubm5ubm5ub19fX19fX19fX19fX1////////////////AAAARkxBTUUzLjEwMARuAAAAAC5V"
              "AAAVCCQC1SEAAdYAAAXmOMvz9AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAP/zsMQAIBhujB9ZAAFWSS7c"
              "6YzbNTOMJI3qDuwO6o4mAMwv+JsrXexNr7vw/L6SklEYpKSksYB4eHh/4ABn/mP//wM6I//zf/5iP/wM//jgH/xGf/zgH/6M//8R"
              "/4AYeHh4eAAAAAIw8/MPAAAAAAMPDw8PAAAAAAMPDw8eAAAA7YeP///8EYeHh/sAAAoBhgZBsSBs2OONwAwNsB6Md/DTzB6CSUxi"
              "IvSMPWCKjYXgocwPgEpMAZASjAQwa0wBYA5MIkAniUBMMBJALjAKQDIwBUAMDACUeAIgoAChQ0zBTILOQUVAZWtROluiIReItkZT"
              "pipCE9LFeEHsBVKmK4TM2UNhf1WSPMtirOmHQy5LWWSMXe+kdtbrcIdbJXlT/P9MxmGZqTwm/NS2XS6Hr8Vj9mgrw8/0zGYzWlUq"
              "q0NaGpTKJibj1NGq8ip7NDVpvf2GZqNRqrLZbWpqarSz9jDOxev63as2dWq+V38c//OgxN9Es25xH5/IJHLDLesaWtTWsaXHWWX4"
              "//d7xy/eW/w3vDvf3hjhlrW/xw3h/e7/9f+9dy3jjllWxxq5ZVoCm5NvwA4JwwTx/DHYiCNZw+MyPhlTDYCjEgfTANAUDgRjACAP"
              "DACWGMhfW46MrnqaiitulnaergQZ0OXEicY5H6i900LyLmCm5TPXnKqK2NvWK1iv2b+m9f5/H7N3dnYpgaCrCQBmbtu3N15fNSYz"
              "vbqTvbdPw/vnb9/v2/v2TT0Cm5L/gDCOCBMKMHI3VWUTIuByMJcF0eBVMBUBMwAgAkSy8aYtO12HHVDBG4OYSpjPOsU3HWYMuXxB"
              "rOnfGEW8kMgkgeh16aopzSLg7Dx6ZIpxil7w8/KLyQ87x2PYp80H3GCxsICFGSr5P+EBagw95RX2/X/vnf/zUMT4ICmmaF/eMAH/"
              "/X9VGdu3fgAwHgoDLqK8N3spgxzE0sggPl7AuFSRW5BEOtrNUNyFV0SBKTiZGwORvNhbpW2Vbpm+9Ny3q/tX9fvjd5123GpbpySC"
              "ep5zirgTV1jjBexWrTWhOnYUkl+FybmsfyMo/v6VGpy78AACCjmzK+//81DE7B6R6mRe8kaVGVWKUZiia1oukDEnih5przQ5B8BX"
              "41hbcEYECHBOwoIOGMUTkG2hy6w5sVJdocXWnPKkFxg40mxdlDplDNEizTGqzGuscyz7WOuZSX/JAJUuu//MQI6E0+DYTEqAvO2I"
              "HUlAy9WXPlKJ2jksQvkSTphjj4JE//NQxOYZUS5kXvaMEWk03M5bMilBNEovKlo12878xrcrzU3FFtiFn2jOeOpyYE8xOt3/W43Z"
              "XqoDvO/v8ACqA+GVvQBFBgrTUTkjUZBkqJKlRY1MQU1FMy4xMDBVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "Vf/zQMT1FjEiXF72hhFVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV//MwxPcUSRJVuPZMDVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV//MgxOYGqE6fAEpMAVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVQ==",
              3307, 1, 22050.0, 0xeae1d58d1d1a4d43ull },
            { "stereo-48000-vbr-xing.mp3", // lame -V 4
              "//uUZAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAWGluZwAAAA8AAAAIAAAL0ABKSkpKSkpKSkpKSkpvb29vb29vb29v"
              "b2+QkJCQkJCQkJCQkJCQrKysrKysrKysrKysyMjIyMjIyMjIyMjIyOTk5OTk5OTk5OTk5Pb29vb29vb29vb29vb/////////////"
              "//8AAAA8TEFNRTMuMTAwBK8AAAAALk8AADUgJAWgjQABzAAAC9AE3g0BAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
              "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
              "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
              "AAAAAAAAAAAA//vUZAAAAoIIVFVgAAgkoLnKp4ABUfzRR/nngkF9DOh/PPBBAAAIu/a2hFN+i5hkQakGQCCjiRiN09PT09PbB8EA"
              "QBAEHCcHw/ggCGsHz+UDEpygf4OHMQA/rBwMYIA++XBwEMEAfPy4OAhggD5+sCAhkAfAACd3gAAAJGWNIBeAZAVAmBcGSPcPDw9I"
              "AADjPzD3/gAGf8ceAAAEEQTwbuTO9WxAKBAAAZKJChioA0mgdWWYIIVpjOUXGJCD4YDAEZeYwAAIHcMCICOToAkViECUrAbKAMkZ"
              "xXRDRYijCNnmA6k+HqEzFvUhfUPcS3KVDbsamcYbotqmQ5DmFY1hkgUpTFFarYT5ig5+Nb///6tVsJ8+gvf//////2GE+fQXr23+"
              "DQlCQNCUAAwOXoFYGUnZ31AAAAAAAw8A9BILg1o0CTBkCPMq4EEwdQChQA12iEBxfwKA9mzALAGMAUAQWAFBAASb8LzUGMIAx7r+"
              "dcAllr4tmpBylcsbxXFreG4s9FrIAWEcWfsAAVaGZmt3/AAMBBQOmSCNyC3MWgbBwKlylMmroSU1lisNmHYb9/piXkUxHHHalBXS"
              "K1ZEeUa9DKMuzvurs1oZtyGstbu72tfsACT3Wa77gAGFZkGrnfmPwumNglmDgGo0l4l/J7s2bqymJtOgazIJQBsDMpArXbMhJMuM"
              "LT3oVmoxyIdnT3rX1RzTDd3bv+2wBGh2iGa3/kAlHZFshPKNBMCmgrUoK4JdlQBgQ+iwhWHVYWTgvciYs7QkMISM5asgqexIR3NZ"
              "BdtjRFe9tXb/X7AAJWh2Rbd+YFIlZoWkUHVgAkcFAm0xocCuWx5hjO2kLtdOBIjRg6ATcPUbOtqRHVK12ZWZGtxpbLXeTZSM6yl3"
              "Y67P9QA1/ttbvuAAYGoaZpXjGHXhRMkkQFCUHnlbPAbRFugmOQkG5kkcPV6yr8GRs65ORa1dnBLMzossTZw1dnV3s6ux6GZ3sgBe"
              "7fS3fgAAyefE++R480cxJIA9GEK6fwuYFIkq//uURLwBEkYQ0P90wApHwioN7pgBSCA3Q+7lgSkRCCg97Zg1HHqiGN0qlSqYTHAv"
              "SfSaocs+q6z6L6WpmWW7QstTb1ugAErQystv/MioJPLF6O1JMKSLmqVI8sCVTYOlA1dzYGbUTCUiSXSTg2w9CEhMOnSz4IVELaWJ"
              "VVRH7VJVfKqAF/vtJd+YWQKhqkA7lKGLrdWcrDLlAlDl1s1KgzMRIIxdP1qR9li1VWMpqZLKal1Kw2Ihkm7UksbGosUAP7+yS78A"
              "AGFwAOaogPomqnkrSs4SBa8/SCJfcIBYQyaKl5izy6qKYolExGw2xLGCci1DbApqWZTQna7CwEm21kl34AAMB8R41AgYz/UMAFBE"
              "7ChaVrClYVhoPBFIJRTQDpxdd2yUClmOJNJQKYaVJNoowo4k2lyiy1sNgW7/WQKCsGmwDqeqhcFShZCJSKqwilrdlrBKHoJRklIt"
              "ge1ElgwhQWSYSosYMsxzDCXKLINNKkquwgA9/7rd/zUOwTzg//uERN8BEicPUGvbYEo9gaoNd08BR9g1Qe7pIWjuhmf17DAlWz3M"
              "Azpa5QUv83GEKApVPGLQbEEwNjFmka1q8RWYJlBpwaZLDSw0URNUlpVpRVJSmqUABIiGZEt34AANMYnPqBZOOQMkDLbLCo9RUuun"
              "O8rRGvs1YcLDBQpMjQ4qhlBhxVLKimKJZWNEktmJyS1kWySwAKq8M6Ld/wAAYBq2pg5BlhawQCpDOSvJTNIhYip4kzRd7YCU2KA8"
              "hNwjIwJGRSFkhZUiuRGFpy05HRcYGTszo5AAv9tLb/zCdWvMUQMcYwFDUJy5VAnJV8z1OZcoJCUfEgrKFkLSMDgi0ZGCuB0rJCMF"
              "YMLyLFrrJKp1ElQABO7wzKaKxBRk5g1HqPmhAAYCl0kSt4SAKOI7sHEcD52WqCQvP19/5gAH6gEGSAAg6gEGbiEPbToAJYd3//t0"
              "RPaDEesLT+vZYEo+wXnteywJRzwtPI9lgSjzBmf13LAldm23AAAMJLmNKQ0BxUlQBAcEqPyKpZ4KAEo+lS1+G4U90DQqTjCBhxxx"
              "TIKCjsQpduuqyiiheuu+gAhd4eGb78AAA1XDdTILD3MHsD8wNwCRQAwwDACg4AB9Weo5lAA8SeNubRYBgmZBCA1FFHMZ5kiioFAt"
              "a64xBRRQuuuvUADmvfPWtQNQKBQAAAAAAAZCE7jNkvnKgPGDKwrf4OBk4rKgFu0uemxPucSjljCUkf+mkiRY9BpvqSABNhuttpgJ"
              "gIBAAAAAAAAaJgaLAcZsh06J6NDxnILocVuRgCFE+BhajV2lwzaK6AYCeCFgRS8QJBkGpUJfFzMGLZ8O//t0RPsBMf0LT3u6MFpB"
              "IWnveykLR4QrO69lISjjBmb57TAl0N0A0AAAAAAAB0bQ/HbYeRYoU6hOCJMq/6Sxa7iz7MsLiB9uh/h4AHAAAAAAAAA8hc0ygDh4"
              "z0BV8a2C4mTB9IEPOX/SWJd3Az/LCUAmYiIl44AAAAjBgkJ5RUxoxr0OCU6aG/b2z85PzluxbFiBbLLD1VVVQBnh4d3j7gAAA0fE"
              "jdJ4MThISCRiALgwFg4ghACKgEDAq97eKfcxz4RI5AOGzBsw2wbMMNsNsNsNsQDEiyRGBgaNTEFNRVWgAAAQMSrE0AAAAYNDs7b8"
              "A2OD1LpMQU1FMy4xMDCqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq//t0ZP4AAeoMTf10wApFYgm/rxgBRzhHV/nD"
              "EID+CCo/OiAQqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq//tUZP4AASkK1XZoQAArIVrOzYgABSAtNf2RACkGCWY/uJAFqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqq//sUZOwP8DEBRyhAAAoOgIjkYSYRQAABpAAAACAAADSAAAAEqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq",
              7200, 2, 48000.0, 0x901c201f66e4b898ull },
            { "stereo-22050-cbr48-id3v1.mp3", // lame -b 48 --resample 22.05 -t --id3v1-only: an ID3v1 tag at the end
              "//NgZAAJtDNKD6yMAAkQKqm5RgACVkktAOV81R1TGMscFB1WHREbiQKMX/K2ts7Z25b/xuX0lJSUlJSUgIA+D4Ph+oEHZc/yjoY5"
              "fwxwG/SGOXfznT7soCYPvh8EDmAw/3dIAzcu4/9kwGAybAgAQ1YPg+fGAgCGsPl34IHMHwf/9/R7/9/QMYz0PP2jMBU1OB1MMNFT"
              "BUcmOA3g//NiZBUK9I1GAM60AA24ts5ZmjgCkFjCsHYJGgscIwRAgwFAiNWLF0EdAdIDlZTnqAkwXoLUi9sdowowpJVfj2HsYl0k"
              "f/Mi8XkS6XVfwaEoSBpv+VOg0AEDtJMJZcBgMACoBJgSmJugwgLCbVhfYr7aYCwJZUvcGR4j7ERrYVAVJfUilbTeUErfQQPf3roG"
              "r3JAqwGk4yRoDhSzMv/zYkQOB0hJTHzuDAGPAJ7BudoYA+DswoCWOu090My3Crj9Xfcr1nuOOePElTpUGxJ5ONQ/v0ctYUFENdfb"
              "n2+2wL5btv/2UpiD5k0IhK6m3e3ftbu8v93/3v1vdnuU2LRkEuHUOj7JbdbLrhmDIWGhw4Zhw0dz3W33++62qgL7Jbtx+AAqULHx"
              "4p+XgZXOI4PbQ0hcqzNUWUXsO7//82JkHwiMkVjfbSMZDCimvljMDAItq5KvLXusV80hRYjqa6pTkKLg1BIBCyIQ/2EU1geMcRIl"
              "lLSpQCbkl2A/HAa6Y2ILpLo2Zwd7xlFOYp0fLTHXlKaULxBkWLW4Cs/9aWn0FRw59j3oFSL7Jdt/2eGRDxwI0tFDJsMXimkazstx"
              "oISlnU7l3Os+TPXC480uF7G7vNat+2NzxdEW//NgRDIHhFlY3GzDGY6AXqm428wD981l+Nmf5+v17AF8klu25aAAfho4cI2nHZBO"
              "Bg+BxiUXkB2XCwbLtzLn6mmzZZR/fDjTPmSyX5x/2t/85992p7y9737VArklt22JBM8f6NFFCQluqFNoSlCztJMuytJMsq9ptray"
              "8O6UtOMtlpjTmjSbW2UO+46mtqa7r3d/sgBuSW7b8GEH//NiREIHPE9M3G3mAY7AgqJY28wDxmUCChweTJHV4CTSiVOEqMNnUteZ"
              "ZGWS2LGUhBIqCwcoQuFdFU7XryUhdNGMWUYNhadSMpCNc8DIOzLyCZOVfDWhcmYgcMgoKKAAEAhGQnjhGSScyfmjSejS213xItgb"
              "EYxocEA9ieztHeBkVq2GwWasChczqBw7WGBEvoOTjZ7H5DCYjNoBi//zYkRVBsA5HAB7bAIOIHZMMPaMDYu4UW+IlMmsPEmJrJrs"
              "3c37MzO2u+xtrbWqNxrjNWmIN2RENFi7MQx0MBQRbkZjipFGEUos6MCvsJiElKmSzSFyJ6HUKJKiTJcscoUWWa25pTY9YNfoc28V"
              "zr5jDnwhTDhZ5Q9fzsuKQgqLo6picmPkqlp5mJdy72eGihQ00qTJFSTfWG3P//7/82JEbgbgOwgAdwkUjciCJADmmAlVTEFNRTMu"
              "MTAwVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVEFHS2ljawAAAAAAAAAAAAAAAAAA"
              "AAAAAAAAAAAAAAAAVG9sdmFuZQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
              "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAP8=",
              4608, 2, 22050.0, 0x28039e98d0da7a73ull },
            { "mono-48000-abr64-id3v2.mp3", // lame -m m --abr 64 --resample 48 --id3v2-only: an ID3v2.3 tag at the start
              "SUQzAwAAAAAAd1RTU0UAAAAvAAAATEFNRSA2NGJpdHMgdmVyc2lvbiAzLjEwMCAoaHR0cDovL2xhbWUuc2YubmV0KVRJVDIAAAAL"
              "AAAB//5LAGkAYwBrAFRQRTEAAAARAAAB//5UAG8AbAB2AGEAbgBlAFRMRU4AAAAEAAAAMTUw//uUxAAAAAAAAAAAAAAAAAAAAAAA"
              "WGluZwAAAA8AAAAIAAAG2AA+Pj4+Pj4+Pj4+Pj5ZWVlZWVlZWVlZWVl5eXl5eXl5eXl5eXl5lJSUlJSUlJSUlJSUs7Ozs7Ozs7Oz"
              "s7Ozs9PT09PT09PT09PT0+7u7u7u7u7u7u7u7u7///////////////8AAAA5TEFNRTMuMTAwAqUAAAAALlEAABRAJAWgggAAQAAA"
              "BthWSdboAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
              "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
              "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA//uExAAACaRDOFWj"
              "AAMSKGRHP5AAB6rDcqwg0aSMd7cfLceCcbpIZIIXYQBqDrDqnVOu9r7vw+AAAAAAAAAQIRdnkyaYPvEAIAhicH+CDpzp93T7un3d"
              "P8oCYP4fBA5UAw+JIIZ5yoOGYdB6Jg08OiYAkF1mlgNnBiy4QkYMQEAmA0gXhgFwGsXOMDGAc13mBTgRBgP4EQlqy5WN9zW9PrNX"
              "T2s7ozy9MFg2VHfjcYxjeBruAwcyB6elpsO4GQagKLJAEJSmzZt0msMMOYFkTADTSLlFslo19Zc73/w/foqoSWRKmUCdFduGe9c5"
              "3/3/99YV0mdM6gFyXJiXP3+v//7////DT/TMZjNaNS6rS/3///////////+M1pdTVaWzqmtbDX/8sgGgAwqCbD/3OSOyxNEyqBKz"
              "DUBpMHEHQwIQMCgFowAgBwgA5IlYWYhi//s0xBSDScBDJl3jAAkXiuSF/qQoB3KiEXAIWI44VqUFdIrVgI8o11DKMuzvurs1oZvk"
              "NZa3f/a1+wmAEBUBpuyfWceDeZMBINCqAAYJgGLiuyj6kItJ1WaNikGUBKQFnDhRYlQMpLOYSrIRqWOSoANeMIBFKGGGvGICKdDR"
              "9FMFcAMGREwTY5SIwxAcCwDg//tExAgDSOQ9Jk/tIskYh6TJ/SRZm04ECEikxcUQtKw8ZAWwNBAOFhQJwsMMEqNAy2lT1bYFkWtX"
              "ZgJZichbVbP6uzq/91didDMz7INGGnFiJogRBcYSgD7mBIgbBwPJp5BlFIBJEINHNFhjwsaEoNBkiOF0k1GzD8jJkJh06WbghUQ/"
              "SxKqqI/apK/2V9Run/WVAaADE1gLs39IN5PIDUHOYMZpl0BG//s0xAqDSRxLIk/xgQkWCiPF/DBZNASAgE/SMyh7mA8IZNFS8xKr"
              "hktdPqursjdpHWnw3JJZSSLRzA+IVYvUlyNetLzt6efb9hMBsJwDhcA7kwgcE4MB0AlwYYYQLuMyS/gYFuSsQIgxAkjBEuEkuGyV"
              "EdPnrB608zzV1rDuPVRYwZQQawwlymkGmnEud2oI//tExACDySBRHC/1IUkOiGOB/iQpDJ9UVk3PANrO4VCNWDbMsSaMSBbMDQeV"
              "hQTqZvK0Rr7NWtAuHANCInDIiRmRUuYQrNsrTZWT1lKYNMUSwwaYklsxOSWsi2SWMTLnFTJPBesxJ9jHEBMepIxgUzEIoMHAlSTC"
              "UqlhWvOq94EAmIBohJjxOgLpKsvYbUTCU4HSMSEYKySvS3LrJKrqNVU5B4v/NPtB//tExAODSZQ3Eg/zQgEJCSKF/jAYyDEygJMw"
              "ZUDsOXEUz6ZD8AzPmDSBFRCodC9W9da73La+/7uP5GIxSUlSxUA6XDAXLg+D4PggCAIAgCYPg+Fx4xDP/NdXSQ0deW4MRXDDDf1t"
              "CpwMfGMKh4wUHUCk3WhDYjLVq1atWrlx0dLly5cuWrVq1atdZZBoGgaBoGXfnQEk2OHTrkf/0DNfIVkyagMVOf0k//s0xAWCCSA7"
              "Dg/3IEDlA+OZ3bAUNNhzMkREMQA9Oeo3hw5dF9K5fkfgd9KWH5RPSy7bpMbdS9Y2DgLkAuBEnBwESscYaw0vp6dVH/p+3////+sL"
              "PbUbZ3ocYj0cIWmWgwQQiQUjSr4bHjbjzvhkwaNGlGTJczDxpBr71En9ju9f//U9f7RZaf+qz+RqAKd2//sUxAGDxwgq8m1kwMAA"
              "ADSAAAAE3NdLFYBoxmwMERiRg0GnAuN1hIQPQuCygI+A8oWFWVijdQrxRvFf8V6vFfb/+K8U//9bOsWqTEFNRTMuMTAwqqqqqqqq"
              "qqqqqqqq",
              7200, 1, 48000.0, 0xe88132a8c533b581ull },
            { "joint-44100-vbr-id3v1-id3v2.mp3", // lame -V 2 --add-id3v2: an ID3v2 tag at the start, an ID3v1 tag at the end
              "SUQzAwAAAAAAd1RTU0UAAAAvAAAATEFNRSA2NGJpdHMgdmVyc2lvbiAzLjEwMCAoaHR0cDovL2xhbWUuc2YubmV0KVRJVDIAAAAL"
              "AAAB//5LAGkAYwBrAFRQRTEAAAARAAAB//5UAG8AbAB2AGEAbgBlAFRMRU4AAAAEAAAAMTUw//uQRAAAAAAAAAAAAAAAAAAAAAAA"
              "AAAAAAAAAAAAAAAAAAAAWGluZwAAAA8AAAAHAAAN2gBERERERERERERERERERG5ubm5ubm5ubm5ubm5ukZGRkZGRkZGRkZGRkZGz"
              "s7Ozs7Ozs7Ozs7Ozs7PR0dHR0dHR0dHR0dHR0e7u7u7u7u7u7u7u7u7u//////////////////8AAABQTEFNRTMuMTAwBLkAAAAA"
              "LlAAADUgJANpTQAB4AAADdpd9joTAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
              "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
              "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
              "AAAAAAAAAAAAAAAAAAAAAAAAAAAA//vQZAAAA1AI1FVgAAo1wQmKrAABGFUTQ7n8BIIskqj/P5CQAAAIu/a28uO8xcwzKNijMIuw"
              "yyHIfp6enp6enzDAAAANNh4e/8AAR/xw//8Ad5n/4G//jgH/wDH/4eAO+ABh/9DwAR8ADD35h4AI8AAw9/R4AI/iMP/9gAAAAAGH"
              "h4eHgAAAAAGHh4ePAAAACLv1AANJS6bdgQIzINBgERBRpk/nTyunp6cHwQBAEDhkTg+H8EAQdWD5/KBiU8P6wc6AfAAAF51Lycki"
              "RYEAwAAMJJDdjCBAIkxMmtLMQmD2TWcGsgyK0IgMAuAQQaAEGA2gdAjADTBkgBEwAkADAQAUWWMBUAZjALwDEwDMBLDgJ9SlIk4D"
              "QDtcqpCukzqCEHkfWshAC9iwz6uS1lm0afNkjyMTdN7nCXcsM+rkuY/ecTeCUVp2WUkM1o1GqtLQ0u8pdZwt5581Ga1NKqtLS9/u"
              "Gu////e/WpqarS0uVNTb1///ed5/////1aWlrU1NVpbOq11VAAAACzIk5K5m1tzXIAAAABgWwFsEAPBlZoG+Yi4BfmSMJJpiPYDO"
              "uW4UAh5gCwAGYHcA1BAA215yjAmQBwwB8AfMC5ANwQAS44p5JwB7DVcdZA5eBm5l+1oA4DLeOLKHigvJdCV694b1ll+MdcKBXVo3"
              "UpZVTSjHWWX417csp/3yuHwwdBqUCsOWfuUAAjOHVEt334AMAcLQwfkwjCeAOJgQzALASJgEoKSNRZXM0OsslgC6XYa74MgKhLr6"
              "3y+eyAj6iRooIKPaZZ7SJjcYdJQ97bPe4z+5yCA00W73vdgAG/a63f/gAwRAY9D3M1aO8x8DMMC1VIv0/S5W2cxdqyX9a5Ug+Hly"
              "YPSbtzM2U4wp7UIpQ5mSmErRPszmuyvJ1SOa7M9nkr2uzOZ5K9imb2uAGef27bfmDgG2aKJapi7AemA6AsB2hknFCpEyQMBw2JKK"
              "QO28sb1nuEXuToG6ErBS0FEwYxNdnFatpLxbY75Ntaptm2mpt0r30W7omYhm2UwTWeyj1cxvSpReMALvtrXbt8ADCkABNbA7AABA"
              "gEBIRBScFSpQolqLAwKwyl7QXShMNNjuvbI7supZR//7oESYgQKdEFB/eMAKUcJaDe6kAUtokz2vYMOpXZFndewMfUhDBWdMmnA6"
              "sUuIanZkUVnzJm0uOCdAjY2iTEz9xPbOetT0BfaX2wAkWGZ1XW//gAwfgjjXmFSOlhW0gHVehCmElAz9YZA9ThfUZCAnCeoDxMY2"
              "XsroX2bXo1Exd6rFnYe6d1LWHBIESIOLtgIXlhqrVKt5Yw6xc4gwWJdb22AXN7trtv8ADErIjcTaTIYgAMDYMBZRcFAYnqWkZqst"
              "kiqyq0ECwcEgDg6dPiY0uhZXKqzefbTThFnJNTXThDDJJq2RJJCM7SjMTG4Orp4WNa6SjTrUWUIWX/6NgFWe7bb7/AAw/rI9ryMK"
              "ZgAjMKOEYEskudHSmUKgZNaDGaPlAstmIpCYqCnjxxI09NIkKMQROOMyTS7000u9OKKimZu7u/d3fGKKfAhKXlD61CIpBKnMXfpV"
              "6jtqAKbX67S/fgAwdy1DZZAXPuQMsTBU4uSY0UgYKglUV2Iwt67MFtLrw4GyfDB5lU6dk2bekgYiupW7sqqvCH3dqrvHMh/S6iGu"
              "w/1KqF01DVG1yt0Dh/a1FOIAOa61y774AGGSDeb8YiRQN0VgIGkCJIldImA0r1FlCWst364Ece+QzdHNCLJ9VRjvEauT6MZPYUVD"
              "3ipunuI1YQCZrMtDjE1ql5AfDBlqU9Na6mq+b//7kETfgAK7FM972mBaW8TZ3XUja0ugkzuu6MHpYg6nde0kNaACrPDMqS7f4AGE"
              "4QkbWogASGNFFp4bL4gYQu4wNChAIjY05K9rclkL/xOllgIUsme12+RDbBm3b5DPBjbdvlvkQ12/d3wwwMlD6iHKO37ejtfb8sf9"
              "fKOAB2/XNS7GB8cGbVobBgcgRrDIwRwBzRwHAiwyD6BpkeKQgULSzOtPHF+tPHGlThU4UKnCrx4lslevE300303xBqPUXHiB4hYf"
              "JPJJPau1F6K6wAdftttv/QAZTDPBr7jGHUOmbTAIamkEAWxIGKZpevO1JUTF3bel9ThkSiyAsWqLTU0ysdRNYkscCsAuQ2KbFcFN"
              "0YgkIaNbrnFUNKK1zrt29S1O/r9SAEn220u+4AA8jaa7oeR2koc6MADEgxgAKYxfhx1MUOTDGoQdI2vvHyDYnI0kAgEowxSOp32v"
              "ahCPb5Np34jKhASHplxxDsRUvyRYh0e8P4IADu/1bl/4ABglRuGF6GcSSTDAhwKwwLCWWDANGpbCSSgS5mDLua015/YZh//7kETp"
              "gQKzHk5r2DDqWARZz3smD0o8kzevPGWpWgnmte0kNWMgICAhVZmZmZmVVVVVVZmZmZmVVCqqqrMzMwYKBQUFBQYaFBS/QXxQAN22"
              "tu/1AAMxSf40rxjjWXTbsjCCQqAMADd4RAWXgAK6beMwaU8z9yWBoVanQki6QMXpx1WWajZaKsWlTJEjpNNmCpiKS3ozWTL1RW0D"
              "cVNO3Zm1YAbtlu131AANpNJkmkAPjLjXicyMUAQKGCQ0ECwOx+C1aErmQuo70AxgDILE4ZEROSkROJhCgJhCSCYQoCVZdlabK02i"
              "sGlYNK0yWXZWmytNpWDSsGlYAw4LRDySWzFWrIoAJa677/xgAHDfD4aMwVA3HGRCQ0rBg6W7HhRCJLUBABZIu0/6XqVr0JfCKXgP"
              "FocQOoA5AecEIKl4gjqhCUWjoGxaORFdKwlPkoy0klmAyeZOnmTGJpdGlXXWrcG40igptwrJ6l+WxABRnt2Zpv8AADZOZrMFYJ08"
              "LE9y4DI2AFw5UBgHAToR8hlHty3Ld8FgeJJYuLi4uZUu7u78uP/7gET8gAKCHM1r2jB6VGRprXtDD0qYkS+vaMHphZIlte2kNbnu"
              "Hpw8PLtB4ef6MPD+CA/+MAAnExEO234Mz5k0x2AxTnpjIBwKILgg4UtUUBI4IhDgFT7DIFBM+BodCQlJ8CyF+l6df2EeeEeSsfAn"
              "MPe5oxkABKeId1+/poKrjGLiD8fUJrnIol4kHQEMsMqsr1MJL5IpUzEoeo6aVQ9DQCJJPNVVEtk0iSOqt8zNLGgoKa+KCxfcCm/M"
              "6aoAJImol43/AAANg2A4eRDoLDBgcqW+BQK6igVVq5mtvonKkcPZwlFI8FtJCw/RttyOl+/t923e6dkSyq5T226FgA3tt/t6wAAb"
              "oZWctEKZLhgYfAmfSAqp/UAsl6lrISUBSAlG5PVYJhLGmjN3bo6bSGluA5YAAQA2BAFgwJxILjgsPGTRKTEpMhFJEQkRCWKnDqaU"
              "wMDAwwMWWXVVRK/wBDRlErMhHrA9T+kAAwqJ//uARPOBEz4iSWvbYGpIIqlveygNSARDK+9pgWkdC+V97Jg9DgmAry8IMODzJJZM"
              "QU1FMy4xMDCqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqr/+1BE/AcyAhVK+5lgWl5jmQ13CR9BZBMVB5gkIEECYiGHpA2qqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "VEFHS2ljawAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAVG9sdmFuZQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
              "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAP8=",
              6615, 2, 44100.0, 0x87e01f3ab5661645ull },
            { "mono-44100-cbr96-crc.mp3", // lame -m m -b 96 -p: a CRC in every frame
              "//pwxJqjAAAAAAAAAAAAAAAAAAAASW5mbwAAAA8AAAAHAAAJywAkJCQkJCQkJCQkJCQkJElJSUlJSUlJSUlJSUlJbW1tbW1tbW1t"
              "bW1tbW2SkpKSkpKSkpKSkpKSkpK2tra2tra2tra2tra2ttvb29vb29vb29vb29vb//////////////////8AAAA5TEFNRTMuMTAw"
              "Ac0AAAAALlIAABRgJANpQgAAYAAACcsL27m9AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
              "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
              "AAAAAAAAAAAAAAAAAP/6cMQs/wAACFwhTPWBgCMTqOULP0AAACFfbJcXHb4uYZlGxRmEXYZZDkP09PT09PTg+CAIAgcrB/lHawfP"
              "5QMSnv5Tz/Kef6Pf0eD4ficCAg6GAfP4EDHf0AAAgoQGN4oMBkoASqZCCrrmIUBEpnWAYsYxOBrGCWAw5gHYEEYDyAzGABAApglg"
              "BgCgBMwHMBYMBTAWlkM7V3FwMUjA0R0rksSCwM4jANEAYkMVyeJlMuFwDEjAbyg2ZAEAmRkmaGhfN3DkguGC0IUiGrUUmRUhqQDI"
              "oxwoIQWHJFyrWzpLZNO0VqQ4XMLmJkc0c2r/um5SIsRYxIqRUyLxe/7f5iRUipkXi8Yl0uqL3///l5EumoiHhos3//7VToiEoSBp"
              "AFqzA3RXIxACDSMTYBBgMGJmB3glAGBvhkD/+nLE6KUNAw14ayJd9gAB1JEjAf0kuAgwBIBHFgG0wAcASEgCt4metIZa7DXfCY8H"
              "I8J1CNZBhRJ6ndG2Kt23K0dyvWpan5GQJNaJB8gQLAIilJJrW30XBlJG1rb9D/23P/Tb9H9u56jFZiZM7CF1JM+gDaTCLweIwWwC"
              "lMEJAdAMZNTYEQsyQ4AizKjBQMvdLt1EzUdYwpfBTFWMzLeUsLcGSxSQicLDBs+jIjjz6TJeJ9JlOLotpTchmlT2qkprSRcqxoBE"
              "iAm4DMDIUShsahLY5lSUNHe7ejjPR9gxgIaYPvwOQjEQBMMwA8CuPTpB8c4gU05wWmCo1IYOFlBUVEMNQsU2UdhC1Ik7JkBMcQqI"
              "Y7jyWjNxciLjZ8YlR49aX6+0zRGltG7B9+tVy1ccwJBceCIHLKQLIf/6cMRVQS4DzciDGA/pg4H8EmLB/iR4hlpETB5gXxgsLVx6"
              "aNiW/f/mzDf2/g4yOBNMCwFCjA+Amk3XPDJrLNGooxKPwYJmVDRyGgMGA5jCXBQAUaV0ugzRbrBXBgN13mA0CojE4NAkNEBglEQ0"
              "UchKnV2kJU7OSxxKElkkqtNO/aad+kkrKChELkQfFzARDQAImzht6DLzDkmJuZfMTFNdX2j9n//X+qoxscQXP1zJBgw7OHgn04Wy"
              "DXQVM3hMxQJUGzEIJFQMTBUuShzvpyPAuNjrpue3IULwb1GBOKikT054eRoJyvaSYrjcUtU1vnK3tDelPjBgFC5oaODzgMxptAuU"
              "QNUx77XIbTVu///////yAAJabhgqhzqbZaHgHOXGYXEgsoBwCGEwSvYeAi40aHyZO+bqBED/+nLEzKVIAw1MeRgP8YOBfgnkDf4k"
              "KLHiceQDqM0oZXMrvScm9LKxMcEQsFhUWFRc+cPnDh849znuNh8MB8waD5AnQ3Zb1an/1/1XdX/1XdMBzPmgB86EUcWMMOBoTBbQ"
              "FA6q1O5RDKCswsMMmAi9aXo6AJeJ4Nme9TdkcQajmM1SgdCRYuHCJ18/O6JG47UcY9tvq3fvzFAECAZB8cbeEFoSPUh4xaXvkNeN"
              "s+YVv/0fp/0fZ///WaWx3zG4sk6hgzQVyYOuDeHWX5rMcbQ8mGggME0fzBg1ka/FgGBNCafBrzOdPSECQyuJgsH9LDSy51Vlu2XY"
              "9qVSWPAqUIAAOvBVgKtFBxF6JiOQLLb6Nqv///7v/+z//9wAABroGY2l1qKM3iCRjqcAjKoeAExRjQDpgOC4kLAcFf/6cMQMaXSD"
              "jPRrFi/tg0GFC+JB/aRwBYDUiExkfobWFAaXAJE0vA2NhxBqiJQNnBKHZeJJNgEo+aEo+ORJdOjJ9cu1atgXPQrrVW9Zd7NtZOvK"
              "raIrjCnuaqhZ3tLa+Oe86q/PCL/o+RQ9xvbkiui7SAxs32KGZ4ANWmGSg+RgnwHqcHhGzQZrJkZECigAkgqsoqp9hkVBM+ERcJDJ"
              "PQjyFWw+w4v9irc3sxr4gE4fIEzh97hxwbGyjnpPI358rV+KNng6jc3bHKAMnQmGHVlXjqP07D6at9Nyu7utfztVAk4g+xDuNO0M"
              "pgWsxKwnDymc41WNMNTHwgoFUSVzNbiDKV5OnGI7AMAS+pJYhL7AsmMDwmgllrRrFo0/o1gMsFCQsDg4iZSdIPs2q63VKDx4m47O"
              "+qo8qtP/+nLEwl+hAg9UhRMv9YFBuAphRf2wYJEkhTm8t5Ykh4yMnoqZ/V2f6cjrhE16hEwzeAzXUM0IK4zjFUywCQyJAkIMwaIc"
              "OColYIgVp0G+XQn5OEYhSleR9VYj9N1MKd4/kbVMkUipH9LyQWpvDofyw2Wf6hgwNH7AYKA5ULEcVQzi2oXZiv+oV1imoWZxf+Jg"
              "mRrFfFG///61TEFNRTMuMTAwVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVf/6cMSP1b4DjaBfBi9sw8G6ElrJ1404VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVU=",
              6615, 1, 44100.0, 0xe8fd22f580802d3full },
            { "mono-8000-cbr16.mp3", // lame -m m -b 16: MPEG-2.5
              "/+MoxAAZ6IqcX1gAAB/bkvAAVOqdMdMdMdY8DvouxCWBRmdpvicYm04GOmG193H8fx/H8hyMUljPOnp6enzD8EAQOVg/yjqPD/Aj"
              "tAf4E6A/wI7n+jBAMA+ficCBjQD79H/+D+hn/+D4PgQEAQBBwPg+D/DCAjN4N4f8/v2AoFAjzckJRugdIwsxbcIGOASj/+MoxBsk"
              "MeLu+ZpJAs5jZO07bY0JxIksye1QTJUfWkGciFogYIX+gFbk1pdzywLDFK68ahyHAqBkApEKhU5An1JnkKyqiQVAyAUsFgshIdS8"
              "oeVQrdrPYAREGgSIRSKSwqFWyqW+t9e////yoIgiWFQaQkpCkiRf/gqEgaKjKP//9i4QAAhFNIJ0xEG82by0/+MoxA0bQLJ8+Z0Y"
              "Au8kbEIYmHgyHlzomOQmhALGBidGyolBAzugBglMEAAVgVtV3GZyilUaxvQXJas5Uu5Z2da0GUGTkCxoLIdCjXhRSWuQ5Vr1fw2r"
              "jkJ7BtSbftc67MX//dT+E6tHElylFAXdu3AAMWog2K7DgMCN8uQ2OpjQZeMfiAMCVPBKgK6ZQ1pn/+MoxCMT4F5IX9wYAE15/pdq"
              "tTU2WsFQVUDIKuLA1/4ld/1nawV/6xFiU7gr/4i/9WoGv/EX//qBqkxBTUUzLjEwMKqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq/+MoxFYAAANIAAAAAKqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq",
              2880, 1, 8000.0, 0xf94cfc31cf643205ull },
            { "stereo-44100-riff.mp3", // ffmpeg -c:a libmp3lame -b:a 96k -f wav: a RIFF WAV file of format 0x55
              "UklGRvIIAABXQVZFZm10IB4AAABVAAIARKwAAOAuAACABAAADAABAAIAAACABAEAcQVmYWN0BAAAACgeAABMSVNUGgAAAElORk9J"
              "U0ZUDgAAAExhdmY1OS4yNy4xMDAAZGF0YZIIAAD/+3BkAAACiQ3QHWjAACfA+ZasDAGLLKt3uZaQEMoErLcyMAMBRtyQ1J0SFGUY"
              "HEnHSnHGcGoLAYgmAmGxNnbD2dtfd+H5eQIAgACCBBCAfB8HwflAQOYnB/gg6c6fd0+7p9xyUBMH8HwQOSgDD+TBB2A393SAEbAA"
              "AR0r3qLqGARiAWgTAcSf3Xp6enB8HAQBAMIg+H9QIOy5/iDcAHc6KBQKBQKBgKBgAAbewdSQo0pZyFGIawJpWyZW2xJnWH/4I6BM"
              "fAcokwXr8LUO0YUYX/JIew9jEu/+SJkXi8iXf/x6mReLxiXS7/EQVBURHv9YKiIKgqWADkt0kt1234AAAAAAAAAD2E063TKzXG7O"
              "lGYqGGT8ulVrOL7irOJBfvApolOh/Ar4ymkAtvay23WgAEIQAMAeCHzY//tyRAgAEcELVu9sYA5Agiqd7ZgBx/g1T65pIPjvBmr1"
              "tjyPc+dZ0YTKp/UEwxDsoh3wyBkOe2zn0iPqYcKkOe9lnvRN+Odrj3v73oAKkltktlAAZcfL5mpGYKIWa0DbTzswNCHJjuNJhR2j"
              "yQFRN1I3Jcwy6g0HqT2ILgN61N2qX1ehTdv3o2hfZ1agBcctkclkAAMGC05qxQG1UGVhadLWBQC1wjDQw2bYBkHYCdIdTt3SzIyi"
              "+UrTO5Lua0D0JrStd1a7PNX/dva/QDk221lupMAnlPSdsST1YQKzU3TDdOYsZ4opZYkzlZc5Xz1gWAjWtFODhlOm27KQQvaI4jsl"
              "8pt9fy79qgHLttbbdaAAWwPSHEhbjlwsWiUGBfMg/DYHlpEPimoIo2g0qXTsMTgmqd07utZ8gEb/+3BEGIARyAvWa2wxTkBh+q1t"
              "6Q3IADU/LumAeO0HKnXHjDex/t+3/P5q2wE5btdLdaAAFnYziDABCrFkXZLFKQRZSaoUymkTR9IwRjJ17W3Fmaqc1y90KIbXIpRZ"
              "XSCiRevym269r2767VtAE99V2AGE78HQMliCIFCZdZeYEjsHLEZ4PkIsIlLrChEerW33is6aAhKSE626/otyjtd66+UXot2pOXmQ"
              "RVCC4Ccl1lkthgE9DZjApGiGUho9SMO5cvE0lU6uz/lZANyEEtoOLtCOkF16PANr0XUdf76Ur///lC77fba9ADkttklsoAACEZ4E"
              "QFdYOh6dX+/qcKy8gCSQ/JDCNE3G0xdfppmIYlPsvqBH0jbw20zZ6l7a3z9vZuYpegFy3a223WgAGAHR+YcTdaHrfqE6//tyRCiH"
              "EeoM1GuYYC49gUqtbekLxxg3To48wXjkBmi13CQfDQY0YhhuMyFgmdMo1wQgnLB8wBKQTl0FiFi+q0FCe9dyH0dvy3Pr+//0FSUL"
              "J86GFADNiKyAGGqjEaR4NBxtKoDBYcmOQRtKEXZaZaYZa7wtTVSXPMPMMPc9zn/64hdTS+pwAY5JI5LDM6IDfUcgiJf5rsSabQM0"
              "dsKmz4SHyMqQ0yy6CS0g0uTyfCOBWAXI7F0Vw1ujFSiy7de1AUu21st1oABQ+nohi1YUu1tiCocIAozlKI5EA0GwNiPDpGf3GIck"
              "VL8nWAOze/kmABnPZfC13ff3atfe/4AnLdrZbqAABBSDAoGLNWFCrA5WDyWi4OxkdHwlGRkYnJ6c1BQUKChoUVBQUFBQoKGlPBQU"
              "FBQpNkUO1Fb/+3BEPQEB6w1Ua29JPjzheo1x7APHgDMxr2mAqRyQpyndGDdAAausUl1MpSG4z8RTDQSzVpgADQyQky4FTMQWyIPB"
              "WH4noao2+J13Qq9AXFRzOXOTWr5ZANehtX9DVn6AX/9txoAA7Xfco9g6YQzAEtcxF1nkgejm3ycaAZZD0ppAkUmROtE60jYo2EjY"
              "ROtGrmrqYqY12k61HWiddGwEgQJGmGoru6oBSXW222wAAHOqhsld04uprsNstbZ1WsPgu6VshIWxMGMJLLNdJKKqxJupLalnlxho"
              "2u43Ju+WKevfur4doBy/777bUAAHk5gKPCbvAyz6P8sB5F3MgXw/n5ktDA3L8ZRRpRQKFWSJdFRh1VTYiQOCtMHVSKUdspv/764B"
              "GGkmc2ZEwnZ1RhiSQwSGhwcGR6Cw//tyZEiBEewU0OtJMw49YpptbeYPxqg7FK9pgIjejaY17JguSCYgiMPR0grmFyR5Uug+/e1K"
              "UZnKbggq9q0N3///7IALjbjbjBmKKLmLAEKe7RlCpDJirqZbDEmWMpjNyGMiXQ6iJaKjdZ8l3j7Tzk9m3S5jNoqknUhSIA5Z8zjh"
              "cEqEZSCp5ILBFhF0VBnKMQbBKXkp0VUKCFM243A24CYJmQyYNGkAydBYWFmryPR09gADVbtllAAANnbWOJyKP0tNeKASkHCkNWDJ"
              "8trGpl0mktyD5w6VKLqFyBGgRo0DbDbD3Tey05pmQME0laaIlQYGSqm82hUmzSlQ1UdA0APLYmKbIBlFgw8LDFv0zGnuw6bcGlgm"
              "LIryWoSIRB8ojhaxUaGi6CcLWTOJA5FiQxuLiuKizVCwuc//+3BkX40RuQ3Di5hgoEKCuS13SQtJNFzaDeUlAJwJHkGsoCHijcWF"
              "TkbxDiOPk7EgOOJWETZMSmcy6A4EC5hZBYoYPWL9lJGOnzA2o/6q6kxBTUUzLjEwMKqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
              "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq",
              8064, 2, 44100.0, 0xfebe1a86ef95d227ull },
            { "mono-22050-riff.mp3", // ffmpeg -acodec mp3 -b:a 32k -f wav: the same, mono
              "UklGRqQDAABXQVZFZm10IB4AAABVAAEAIlYAAKAPAABAAgAADAABAAIAAACABAEAcQVmYWN0BAAAADwRAABMSVNUGgAAAElORk9J"
              "U0ZUDgAAAExhdmY1OS4yNy4xMDAAZGF0YUQDAAD/80DEABMwJtEfSRgCBScu+2H/AbJ9IAoCAIChh4nD4fKAgCBzE58P4IAhlwff"
              "lDhcMdPu6fd0+7/5QEwfB8HwfBAEAQBAEwfB8HwfBAEAQBABg+D58mCAIaUANpzOWXQajUCgYDAAB//zQsQOFyEW1l+ZSALo6wyA"
              "MGFNMH6TUdWkh/KVQXFNmHU1mFREQhkKs12GaEQaBKMrcpqqEUrf/pePFQqVQkP//yvXWRIooULPywVBURBX/gqIgqCoiCp3/9Cl"
              "AKbcktuoAC4AqQjHlv/zQMQNFQiunb/cMAOjcyZMnDEwcBWou090My3CIynUpztU16dzs2afHhBnjlxInGKR+oxyglAG8tRGQogg"
              "aYPoaty2VjteZz708YGgqyvGb//f/SoKTcMKAI8wtQfjgLbvMmYIAwqQ//NCxBMVcR5gOPYGNWkeBhPNzMYiOW3SFl7LX8bWHJXO"
              "wjktux36GxoWpiUEldNTB6orkwyLg9Dr01SnMouDqe3oBaGW7x79QeUPb9M+S3IJTcMCwNAzqjcDldNGM1FNrgHFoIBA0aJA//NA"
              "xBkTOLJcOPaMEVPB6HdXrNSWs90rGggCk4mRsD6PN63q2yrey+eaXC9nbvNaK3tjc830t75rf6t38uY/j7EwCIM3M9vS9jGiw0A2"
              "LrORpDCAEz8gGQBS4IBUIlNFClDnuWNKHnH/80LEJxKQukAA/tIRWDzwNHAkHl2iZQ+W1FjbC2oqfV9mk2TKHKWnGe2pjX/dn/ZV"
              "MPYNGzR2DDcxGgDvPpxjlC8iqjHgMxUEJhxQBUK3mjsAnmsuVEX7hESguAYJomm5nLZkahOSiQP/80DEOBFIoiwA/swUIgHsDaFL"
              "Ym5qF2b2iqoyrkUTIMJSMskHQ9RIzOa6MKidVY8XC9isgGM6y8WStKdZ9X5iMViU9DNFKr8Ztym9TZ0vK3QsEKghQqSKsMNsNssN"
              "5Y45Y//7/dVMQf/zQsRNEoiSBAD3MAFNRTMuMTAwVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"
              "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVQ==",
              4608, 1, 22050.0, 0xf52fa73e34e512a1ull },
        };

        // Returned by reference, which is valid because the table is static. The vector is const
        // and never grows after it is built, so references and pointers to its rows stay good as
        // well.
        return files;
    }

    /** The mono kick at 44.1 kHz of the first row. */
    inline juce::MemoryBlock monoKick44100() { return fromBase64 (intact().front().base64); }

    /** The stereo kick at 44.1 kHz: lame -b 96 --resample 44.1. */
    inline juce::MemoryBlock stereoKick44100()
    {
        // Not a row of the table, so there is no expected frame count or hash for it here; a test
        // that uses it must bring its own or compare two reads. The text is decoded anew on each
        // call, so a caller may cut or overwrite the returned block without affecting a later
        // call.
        return fromBase64 (
            "//twZAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAASW5mbwAAAA8AAAAHAAAJywAkJCQkJCQkJCQkJCQkJElJSUlJSUlJ"
            "SUlJSUlJbW1tbW1tbW1tbW1tbW2SkpKSkpKSkpKSkpKSkpK2tra2tra2tra2tra2ttvb29vb29vb29vb29vb////////////////"
            "//8AAAA5TEFNRTMuMTAwAZcAAAAALkwAABRgJANpTgAAYAAACcsc2+KgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
            "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
            "AAAAAAAAAAAAAAAAAP/7cGQAAAKJDdAdaMAAJ8D5lqwMAYssq3e5lpAQygSstzIwAwFG3JDUnRIUZRgcScdKccZwagsBiCYCYbE2"
            "dsPZ21934fl5AgCAAIIEEIB8HwfB+UBA5icH+CDpzp93T7un3HJQEwfwfBA5KAMP5MEHYDf3dIARsAABHSveouoYBGIBaBMBxJ/d"
            "enp6cHwcBAEAwiD4f1Ag7Ln+INwAdzooFAoFAoGAoGAABt7B1JCjSlnIUYhrAmlbJlbbEmdYf/gjoEx8ByiTBevwtQ7RhRhf8kh7"
            "D2MS7/5ImReLyJd//HqZF4vGJdLv8RBUFREe/1gqIgqCpYAOS3SS3XbfgAAAAAAAAAPYTTrdMrNcbs6UZioYZPy6VWs4vuKs4kF+"
            "8CmiU6H8CvjKaQC29rLbdaAAQhAAwB4IfNj/+3JECAARwQtW72xgDkCCKp3tmAHH+DVPrmkg+O8GavW2PI9z51nRhMqn9QTDEOyi"
            "HfDIGQ57bOfSI+phwqQ572We9E3452uPe/vegAqSW2S2UABlx8vmakZgohZrQNtPOzA0IcmO40mFHaPJAVE3UjclzDLqDQepPYgu"
            "A3rU3apfV6FN2/ejaF9nVqAFxy2RyWQAAwYLTmrFAbVQZWFp0tYFALXCMNDDZtgGQdgJ0h1O3dLMjKL5StM7ku5rQPQmtK13Vrs8"
            "1f929r9AOTbbWW6kwCeU9J2xJPVhArNTdMN05ixniilliTOVlzlfPWBYCNa0U4OGU6bbspBC9ojiOyXym31/Lv2qAcu21tt1oABb"
            "A9IcSFuOXCxaJQYF8yD8NgeWkQ+KagijaDSpdOwxOCap3Tu61nyARv/7cEQYgBHIC9ZrbDFOQGH6rW3pDcgANT8u6YB47QcqdceM"
            "N7H+37f8/mrbATlu10t1oAAWdjOIMAEKsWRdksUpBFlJqhTKaRNH0jBGMnXtbcWZqpzXL3QohtcilFldIKJF6/Kbbr2vbvrtW0AT"
            "31XYAYTvwdAyWIIgUJl1l5gSOwcsRng+QiwiUusKER6tbfeKzpoCEpITrbr+i3KO13rr5Rei3ak5eZBFUILgJyXWWS2GAT0NmMCk"
            "aIZSGj1Iw7ly8TSVTq7P+VkA3IQS2g4u0I6QXXo8A2vRdR1/vpSv//+ULvt9tr0AOS22SWygAAIRngRAV1g6Hp1f7+pwrLyAJJD8"
            "kMI0TcbTF1+mmYhiU+y+oEfSNvDbTNnqXtrfP29m5il6AXLdrbbdaAAYAdH5hxN1oet+oTr/+3JEKIcR6gzUa5hgLj2BSq1t6QvH"
            "GDdOjjzBeOQGaLXcJB8NBjRiGG4zIWCZ0yjXBCCcsHzAEpBOXQWIWL6rQUJ713IfR2/Lc+v7//QVJQsnzoYUAM2IrIAYaqMRpHg0"
            "HG0qgMFhyY5BG0oRdlplphlrvC1NVJc8w8ww9z3Of/riF1NL6nABjkkjksMzogN9RyCIl/muxJptAzR2wqbPhIfIypDTLLoJLSDS"
            "5PJ8I4FYBcjsXRXDW6MVKLLt17UBS7bWy3WgAFD6eiGLVhS7W2IKhwgCjOUojkQDQbA2I8OkZ/cYhyRUvydYA7N7+SYAGc9l8LXd"
            "9/dq197/gCct2tluoAAEFIMCgYs1YUKsDlYPJaLg7GR0fCUZGRicnpzUFBQoKGhRUFBQUFCgoaU8FBQUFCk2RQ7UVv/7cEQ9AQHr"
            "DVRrb0k+POF6jXHsA8eAMzGvaYCpHJCnKd0YN0ABq6xSXUylIbjPxFMNBLNWmAANDJCTLgVMxBbIg8FYfiehqjb4nXdCr0BcVHM5"
            "c5NavlkA16G1f0NWfoBf/23GgADtd9yj2DphDMAS1zEXWeSB6ObfJxoBlkPSmkCRSZE60TrSNijYSNhE60auaupipjXaTrUdaJ10"
            "bASBAkaYaiu7qgFJdbbbbAAAc6qGyV3Ti6muw2y1tnVaw+C7pWyEhbEwYwkss10koqrEm6ktqWeXGGja7jcm75Yp69+6vh2gHL/v"
            "vttQAAeTmAo8Ju8DLPo/ywHkXcyBfD+fmS0MDcvxlFGlFAoVZIl0VGHVVNiJA4K0wdVIpR2ym//vrgEYaSZzZkTCdnVGGJJDBIaH"
            "BwZHoLD/+3JkSIER7BTQ60kzDj1imm1t5g/GqDsUr2mAiN6NpjXsmC5IJiCIw9HSCuYXJHlS6D797UpRmcpuCCr2rQ3f///sgAuN"
            "uNuMGYoouYsAQp7tGUKkMmKuplsMSZYymM3IYyJdDqIloqN1nyXePtPOT2bdLmM2iqSdSFIgDlnzOOFwSoRlIKnkgsEWEXRUGcox"
            "BsEpeSnRVQoIUzbjcDbgJgmZDJg0aQDJ0FhYWavI9HT2AANVu2WUAAA2dtY4nIo/S014oBKQcKQ1YMny2samXSaS3IPnDpUouoXI"
            "EaBGjQNsNsPdN7LTmmZAwTSVpoiVBgZKqbzaFSbNKVDVR0DQA8tiYpsgGUWDDwsMW/TMae7DptwaWCYsivJahIhEHyiOFrFRoaLo"
            "JwtZM4kDkWJDG4uK4qLNULC5z//7cGRfjRG5DcOLmGCgQoK5LXdJC0k0XNoN5SUAnAkeQaygIeKNxYVORvEOI4+TsSA44lYRNkxK"
            "ZzLoDgQLmFkFihg9Yv2UkY6fMDaj/qrqTEFNRTMuMTAwqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
            "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
            "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"
            "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqo=");
    }

    /** 20 ms of a quiet 300 Hz sine in stereo at 44.1 kHz: lame -b 32 --resample 44.1. */
    inline juce::MemoryBlock stereoTail44100()
    {
        // It has the rate and channel count of stereoKick44100, so joining the two gives a stream
        // whose format stays the same across the seam. At 44.1 kHz, 20 ms are 882 samples per
        // channel, fewer than the 1152 that one MPEG-1 layer III frame holds, which keeps the
        // piece very short. The steady 300 Hz tone also sets it apart from the kick, whose pitch
        // falls.
        return fromBase64 (
            "//sQZAAAAHYE1YUwAAoAAA0goAABBCwzUhmxAAAAADSDAAAAAmO7QgACAAAEEQ8eHh48wEYOPSyQpM7VFCBN5L+vssP48AfD0a//"
            "8KA+Ag1wqCv2KgqoOfRMwIPLQZVG2dWC26uYIrb/+xJkCYABEA7UhmhAAAAADSDAAAAB7B8AHJAAKAAANIOAAAT97ocz1hA6PzCg"
            "jwuQ9B8sCQabIQRJVgsysi2KEkE1TEFNRTMuMTAwVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVU=");
    }

    /** The same at 48 kHz: lame -b 32 --resample 48. */
    inline juce::MemoryBlock stereoTail48000()
    {
        // The counterpart with another sample rate: joined to stereoKick44100, it gives a stream
        // that changes from 44.1 to 48 kHz in the middle while the channel count stays at two.
        // Here 20 ms are 960 samples per channel. Whether a test meets a rate change or not thus
        // depends on which of the two tails it appends.
        return fromBase64 (
            "//sUZAAAAFQA3MUEAA4AAA0goAABBAQzUhmxAAAAADSDAAAAAHwAABvAAAR8cPMBRDXz8ChYDbhEqhUuL4xJLv3j+Ho1//4UT4UR"
            "cKncqgoHBdwCIjfH5QWqah7nw4ht//sUZAiAAOcJVgZoAAAAAA0gwAAAAZwXJhyQACgAADSDgAAEKf+k5LaWD4NcKncqWAMAITTQ"
            "spETMgrEFkxBTUUzLjEwMKqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq");
    }

    /** One stream after the other, as `cat` joins them. */
    inline juce::MemoryBlock joined (const juce::MemoryBlock& first, const juce::MemoryBlock& second)
    {
        // A copy, as the parameter is const and must keep its content. It also makes it fine to
        // pass the same block twice: growing the copy doesn't move the bytes that are still to be
        // read from the second argument.
        auto bytes = first;
        // Nothing is added, removed or adjusted at the seam. A tag or an Info frame at the start
        // of the second stream ends up in the middle, and an Info frame at the start of the first
        // still describes the first alone. With blocks of 1000 and 200 bytes, the result has 1200
        // and the second stream begins at byte 1000. An empty second block leaves a plain copy of
        // the first.
        bytes.append (second.getData(), second.getSize());
        // The block owns its memory, so it doesn't depend on either argument after the call.
        return bytes;
    }

    /** A 16-bit PCM WAV file (format 1), stereo at 44.1 kHz, whose samples are the bytes. */
    inline juce::MemoryBlock pcmWav (const juce::MemoryBlock& samples)
    {
        // writeInt and writeShort store their values with the low byte first on any machine, which
        // is the order RIFF demands. The header comes to 44 bytes, so byte n of the samples is
        // byte 44 + n of the file.
        juce::MemoryOutputStream out;
        // The length is given so that just the four letters are written, without the literal's
        // terminating zero, which would shift all that follows by a byte.
        out.write ("RIFF", 4);
        // The RIFF size counts what comes after this field: 4 bytes for WAVE, 8 + 16 for the fmt
        // chunk and 8 for the header of the data chunk make 36, and the samples are added. For the
        // 12 bytes of ditherOnSilence this writes 48, in a file of 56 bytes. The cast to int needs
        // the total to stay below 2 GB, far above what the functions here build.
        out.writeInt ((int) (36 + samples.getSize()));
        // Two fields in one call: the form type WAVE and the chunk name fmt, whose trailing space
        // belongs to it because chunk names are four characters long.
        out.write ("WAVEfmt ", 8);
        // The length of the fmt chunk's body: the six fields that follow take 2 + 2 + 4 + 4 + 2 +
        // 2 = 16 bytes. Adding a field means changing this number and the 36 above.
        out.writeInt (16);
        // This tag is what tells these files from the RIFF rows of the table, which carry 0x55 for
        // MP3. With a 1 here, the data chunk holds plain samples however much its bytes look like
        // MPEG headers.
        out.writeShort (1); // PCM
        // Two channels. The byte rate and the block size below are worked out from this, so they
        // have to change along with it.
        out.writeShort (2);
        // Frames per second, the same rate that the bytes ff ff 00 00 would announce if they were
        // read as an MPEG-1 header.
        out.writeInt (44100);
        // Bytes per second: the rate times the 4 bytes of a frame, 176400.
        out.writeInt (44100 * 4);
        // Bytes per frame, two channels of two bytes. The samples passed in should therefore be a
        // multiple of 4 bytes long, or the last frame is cut short. The blocks built below keep to
        // this with their 12 and 28036 bytes.
        out.writeShort (4);
        // Bits per sample. At 16 bits WAV samples are signed, so the bytes ff ff mean -1, the
        // smallest step below silence, and not full scale.
        out.writeShort (16);
        out.write ("data", 4);
        // The exact length of the samples, with no padding byte after them. RIFF pads chunks of
        // odd length, so this fits blocks of even length, which whole 4-byte frames are. An empty
        // block gives a size of 0 and a file that is all header.
        out.writeInt ((int) samples.getSize());
        // JUCE's stream operator for a MemoryBlock writes its raw bytes, with no length in front,
        // so the samples follow the size field directly.
        out << samples;
        // Copies the finished file out of the stream, header and samples together, before the
        // stream goes away.
        return out.getMemoryBlock();
    }

    /** Three stereo frames of dither on silence, as a 16-bit kick's quiet tail holds them:
        (0, -1), (0, 0), (-1, 0). Their bytes ff ff 00 00 read as the header of a free-format
        MPEG-1 layer I frame at 44.1 kHz, and, six bytes apart, as a stream of such frames. */
    inline juce::MemoryBlock ditherOnSilence()
    {
        // Each group of four bytes is one frame, left sample first and low byte first. The two
        // patterns start at bytes 2 and 8. The first straddles two frames, made of the right
        // sample of the first and the left sample of the second, while the other is the whole
        // third frame. The second pattern ends on the very last byte, so nothing may be cut off
        // the end, and changing the zeros between them would break the first header or the
        // spacing.
        const juce::uint8 bytes[] { 0x00, 0x00, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00 };
        // The block takes its own copy, which it must, as the array is gone when the function
        // returns. sizeof gives 12 because bytes is still an array here; on a pointer it would
        // give the size of the pointer.
        return { bytes, sizeof (bytes) };
    }

    /** A PCM WAV file: silence of the given number of bytes, then ditherOnSilence. */
    inline juce::MemoryBlock ditherAfterSilence (int silentBytes)
    {
        // The second argument has the memory zeroed, and zero is silence in 16-bit PCM.
        // silentBytes mustn't be negative, since the cast would turn it into a huge size, and it
        // should be a multiple of 4 so that the dither still falls on frame boundaries. With 0 the
        // file starts right away with the dither.
        juce::MemoryBlock samples ((size_t) silentBytes, true);
        // Kept in a variable because the next line asks it for both pointer and size, and the
        // memory behind that pointer has to last until append has copied it.
        const auto dither = ditherOnSilence();
        // The dither goes last, so silentBytes sets how far into the file the first misleading
        // header lies: at 44 + silentBytes + 2. With 4000 bytes of silence the two are at 4046 and
        // 4052 in a file of 4056 bytes, and a search that gives up before that point never meets
        // them.
        samples.append (dither.getData(), dither.getSize());
        // Wrapped after the block is complete, as the two size fields of the header are taken from
        // its final length.
        return pcmWav (samples);
    }

    /** A PCM WAV file of 28 KB: six lone -1 samples, each after 4000 bytes of silence (each
        reads as a free-format header with no second one after it), 4000 more bytes of silence
        and ditherOnSilence. */
    inline juce::MemoryBlock ditherAfterLoneFreeFormatHeaders()
    {
        // Starts empty and grows by appending; the sizes are small enough that reserving room
        // beforehand isn't worth a line.
        juce::MemoryBlock samples;
        // One stereo frame, (-1, 0). Unlike the first pattern in ditherOnSilence, this one starts
        // on a frame boundary. Its two zero bytes merge with the silence that follows, and it is
        // the ff ff in front of them that makes it look like a header.
        const juce::uint8 lone[] { 0xff, 0xff, 0x00, 0x00 };
        // 1000 stereo frames of zeros, about 23 ms, built once and used for all seven gaps. The
        // length is a multiple of 4, so the frames after it stay aligned. It also keeps the lone
        // patterns far apart: 4004 bytes from one to the next, against the 6 bytes between the two
        // in ditherOnSilence.
        const juce::MemoryBlock silence (4000, true);

        // Each pass adds 4004 bytes, so the lone patterns start at 4000 + 4004 * i within the
        // samples: 4000, 8004, 12008, 16012, 20016 and 24020. A search has to get past six false
        // starts that lead nowhere before it meets the pair that looks like a stream.
        for (int i = 0; i < 6; ++i)
        {
            // Silence goes before the pattern, so the data chunk opens with zeros and the first
            // misleading header isn't found right behind the WAV header.
            samples.append (silence.getData(), silence.getSize());
            // sizeof counts the array's 4 bytes. The pattern is added once per pass: a second one
            // close behind it would make the two look like consecutive frames, and it would no
            // longer be a lone one.
            samples.append (lone, sizeof (lone));
        }

        // A seventh gap, after the loop. Without it, the last lone pattern at 24020 would be
        // followed at once by those of ditherOnSilence and would no longer stand alone. With it,
        // the next pattern is 4006 bytes further on.
        samples.append (silence.getData(), silence.getSize());
        // Taken from the same function that ditherAfterSilence uses, so both files end in
        // identical bytes and differ in what comes before them.
        const auto dither = ditherOnSilence();
        // The dither starts at sample byte 28024, which puts its two patterns at 28026 and 28032.
        // The samples then come to 6 * 4004 + 4000 + 12 = 28036 bytes, or 7009 whole frames.
        samples.append (dither.getData(), dither.getSize());
        // With the 44 bytes of header the file has 28080 bytes, and the pair sits at 28070 and
        // 28076, right at its end. Changing the number of passes or the length of the gaps moves
        // it, and with it the distance that a reader has to search.
        return pcmWav (samples);
    }
}
