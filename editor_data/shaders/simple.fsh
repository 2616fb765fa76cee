#version 150
#extension GL_ARB_explicit_attrib_location : require
// Output 0 is the picture; output 1 carries "actor_id" untouched so that picking reads back the
// exact bytes (no lighting, no blending); outputs 2 and 3 hold the normal and the sub-mesh ID for
// the framebuffer viewer.

in vec3 eye_normal;
in vec3 eye_position;
in vec2 uv;

uniform sampler2D diffuse_map;
uniform vec3 actor_id;
uniform float actor_selected;
uniform vec3 actor_submesh_id;
uniform vec3 actor_submesh_chunk_id;
uniform float debug_float;

layout(location = 0) out vec4 picture;
layout(location = 1) out vec4 id_colour;
layout(location = 2) out vec4 normal_colour;
layout(location = 3) out vec4 submesh_colour;

void main()
{
    vec3 n = normalize(eye_normal);
    if (!gl_FrontFacing)
    {
        n = -n;
    }
    // A headlight: the light sits at the eye, so every face the user looks at is lit.
    vec3 to_eye = normalize(-eye_position);
    float diffuse = max(dot(n, to_eye), 0.0);
    vec4 texel = texture(diffuse_map, uv);
    vec3 lit = texel.rgb * (0.35 + 0.65 * diffuse);

    // Line strips (debug_float 1) have no useful texture coordinates: draw them in a flat colour.
    lit = mix(lit, vec3(0.9, 0.9, 0.2), clamp(debug_float, 0.0, 1.0));

    if (actor_selected > 0.5)
    {
        // Tint towards orange and brighten the silhouette, so the selection reads at any distance.
        float rim = pow(1.0 - diffuse, 2.0);
        lit = mix(lit, vec3(1.0, 0.55, 0.1), 0.35) + vec3(1.0, 0.7, 0.3) * rim * 0.6;
    }

    picture = vec4(lit, 1.0);
    id_colour = vec4(actor_id, 1.0);
    normal_colour = vec4(n * 0.5 + 0.5, 1.0);
    submesh_colour = vec4(actor_submesh_id + actor_submesh_chunk_id, 1.0);
}
